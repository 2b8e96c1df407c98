#!/usr/bin/env python3
"""Seed images for the FAT fuzz target: FAT12, FAT16 and FAT32 volumes made by mkfs.fat, with
files, a long name, a directory and a deleted entry put there by mtools, cut to their first
sectors (boot sector, FSInfo, FATs, root directory)."""
import os
import struct
import subprocess
import sys
import tempfile

VOLUMES = [  # name, mkfs arguments, KiB, bytes kept, partition start
    ("fat12", ["-F", "12", "-s", "1"], 200, 200 * 1024, 0),
    ("fat12_mbr", ["-F", "12", "-s", "4"], 512, 96 * 1024, 8),
    ("fat16", ["-F", "16", "-s", "1"], 4096, 96 * 1024, 0),
    ("fat32", ["-F", "32", "-s", "1", "-R", "8"], 34000, 128 * 1024, 0),
]


def tool(*args):
    env = dict(os.environ, MTOOLS_SKIP_CHECK="1", MTOOLSRC="/dev/null", LC_ALL="C")
    subprocess.run(args, check=True, env=env, stdout=subprocess.DEVNULL)


def main(out):
    os.makedirs(out, exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        text = os.path.join(work, "text")
        with open(text, "w") as f:
            f.write("0123456789abcdef" * 200)
        for name, args, kib, keep, start in VOLUMES:
            img = os.path.join(work, name + ".img")
            tool("mkfs.fat", "-C", "--invariant", *args, img, str(kib))
            for target in ("::A.TXT", "::Long file name.txt", "::LOG_1.TXT", "::DEL.TXT"):
                tool("mcopy", "-i", img, text, target)
            tool("mmd", "-i", img, "::SUB")
            tool("mcopy", "-i", img, text, "::SUB/IN.TXT")
            tool("mdel", "-i", img, "::DEL.TXT")
            with open(img, "rb") as f:
                volume = f.read()
            if start:
                mbr = bytearray(512)
                mbr[446 + 4] = 0x01
                struct.pack_into("<II", mbr, 446 + 8, start, len(volume) // 512)
                mbr[510:512] = b"\x55\xaa"
                volume = bytes(mbr) + bytes(512 * (start - 1)) + volume
            with open(os.path.join(out, name), "wb") as f:
                f.write(volume[:keep])


if __name__ == "__main__":
    main(sys.argv[1])
