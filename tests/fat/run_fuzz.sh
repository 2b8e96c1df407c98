#!/usr/bin/env bash
# Runs the FAT fuzz target for a bounded time from seed images; a crash, sanitizer report or
# time-out fails the run and leaves the input as crash-*/timeout-* in the working folder.
set -euo pipefail
fuzzer=$1
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$here/make_fuzz_seeds.py" "$work/seeds"
mkdir "$work/corpus"
"$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=204800 -print_final_stats=1 \
  "$work/corpus" "$work/seeds"
