#!/usr/bin/env python3
"""Flash and RAM use of the chip images.

  size_table.py --record --part PART --output NAME.size NAME.elf   writes the image's size record
  size_table.py [--only LIST] IMAGES_DIR                            one line per record, and a summary
                                                                   (LIST: a file of image names, one a line)
"""

import argparse
import os
import re
import sys

import norvo_image

RECORD = re.compile(r"^(?P<name>\S+) (?P<part>\S+) program flash (?P<program>\d+)/(?P<program_cap>\d+) B .*"
                    r"boot flash (?P<boot>\d+)/(?P<boot_cap>\d+) B .*RAM (?P<ram>\d+)/(?P<ram_cap>\d+) B")


def percent(used, capacity):
    return 100.0 * used / capacity


def record_line(name, part, use):
    cells = [("program flash", use.program, part.program_size), ("boot flash", use.boot, norvo_image.BOOT_FLASH[1]),
             ("RAM", use.ram, part.ram_size)]
    return f"{name} {part.name} " + ", ".join(
        f"{label} {used}/{cap} B ({percent(used, cap):.1f} %)" for label, used, cap in cells)


def write_record(args):
    part = norvo_image.PARTS[args.part]
    name = os.path.basename(args.elf)
    name = name[:-4] if name.endswith(".elf") else name
    line = record_line(name, part, norvo_image.usage(norvo_image.elf_input(args.elf, "ELF"), part))
    try:
        with open(args.output, "w") as f:
            f.write(line + "\n")
    except OSError as e:
        norvo_image.refuse(f"--output: cannot write {args.output}: {e.strerror}")


def table(directory, only=None):
    rows = []
    if not os.path.isdir(directory):
        norvo_image.refuse(f"IMAGES_DIR: {directory} is not a folder")
    for entry in sorted(os.listdir(directory)):
        if entry.endswith(".size") and (only is None or entry[:-5] in only):
            with open(os.path.join(directory, entry)) as f:
                m = RECORD.match(f.read().strip())
            if m:
                rows.append({k: (v if k in ("name", "part") else int(v)) for k, v in m.groupdict().items()})
    if not rows:
        print(f"no size records in {directory}")
        return 0
    width = max(len(r["name"]) for r in rows)
    print(f"{'image':<{width}}  {'processor':<15}  {'program flash (B)':^23}  {'boot flash (B)':^23}  {'RAM (B)':^23}")
    for r in rows:
        cells = [f"{r[k]:>6} / {r[k + '_cap']:>6} {percent(r[k], r[k + '_cap']):5.1f} %"
                 for k in ("program", "boot", "ram")]
        print(f"{r['name']:<{width}}  {r['part']:<15}  " + "  ".join(cells))
    print(f"{len(rows)} images")
    for part in sorted({r["part"] for r in rows}):
        mine = [r for r in rows if r["part"] == part]
        biggest = max(mine, key=lambda r: r["program"])
        fullest = max(mine, key=lambda r: r["ram"])
        print(f"  {part}: {len(mine)} images; most program flash {biggest['name']} "
              f"{percent(biggest['program'], biggest['program_cap']):.1f} %, most RAM {fullest['name']} "
              f"{percent(fullest['ram'], fullest['ram_cap']):.1f} %")
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--record", action="store_true", help="write the size record of one image")
    parser.add_argument("--part", choices=sorted(norvo_image.PARTS))
    parser.add_argument("--output")
    parser.add_argument("--only", help="list only the images named in this file")
    parser.add_argument("path", help="the image's ELF (--record) or the images directory")
    args = parser.parse_args(argv)
    if args.record:
        if not args.part or not args.output:
            parser.error("--record needs --part and --output")
        args.elf = args.path
        write_record(args)
        return 0
    only = None
    if args.only:
        only = {line.strip() for line in norvo_image.read_input(args.only, "--only", binary=False).splitlines() if line.strip()}
    return table(args.path, only)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
