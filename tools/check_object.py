#!/usr/bin/env python3
"""Checks an image delivered as one relocatable object: an ELF REL for the M4K (o32, soft float,
no PIC) that defines main, carries the group's configuration words in one 16-byte section bound
for 0xBFC00BF0-0xBFC00BFF (.config_BFC00BF0), has no start-up, vector or constructor code, and
leaves undefined only the arithmetic runtime's entry points (read from its header).

  check_object.py --part PART --words A|B|C|D --runtime norvo_runtime.h OBJECT.o
"""

import argparse
import re
import struct
import sys

import norvo_image as ni
from norvo_image import ImageError

ET_REL = 1
SHN_UNDEF = 0
STB_LOCAL = 0
CONFIG_SECTION = f".config_{ni.CONFIG_WORDS:08X}"
STARTUP_SECTIONS = (".reset", ".bev_exception", ".ejtag_debug_exception", ".vectors", ".config_words")
STARTUP_SYMBOLS = ("_reset", "_norvo_software_reset", "_norvo_default_interrupt", "_norvo_debug_break",
                   "_norvo_init_records", "_gp")


def runtime_names(header_text):
    """The runtime's entry points as the chip links them: NORVO_RT(x) is __x, NORVO_RT_MEM(x) is x."""
    names = {"__" + n for n in re.findall(r"\bNORVO_RT\((\w+)\)\s*\(", header_text)}
    return names | set(re.findall(r"\bNORVO_RT_MEM\((\w+)\)\s*\(", header_text))


def global_symbols(elf):
    """(name, defined) of every non-local symbol of the object's symbol table."""
    symtab, strtab = elf.section(".symtab"), elf.section(".strtab")
    if symtab is None or strtab is None:
        raise ImageError("no symbol table")
    found = []
    for j in range(1, symtab.size // 16):
        st_name, _value, _size, info, _other, shndx = struct.unpack_from("<IIIBBH", elf.data, symtab.offset + 16 * j)
        if info >> 4 == STB_LOCAL:
            continue
        end = elf.data.index(b"\0", strtab.offset + st_name)
        found.append((elf.data[strtab.offset + st_name:end].decode("ascii", "replace"), shndx != SHN_UNDEF))
    return found


def check(elf_data, group, runtime):
    problems = []
    try:
        elf = ni.parse_elf(elf_data)
        symbols = global_symbols(elf)
    except (ImageError, struct.error, ValueError, IndexError) as e:
        return [f"unreadable ELF: {e}"]
    if elf.type != ET_REL or elf.machine != ni.EM_MIPS:
        problems.append(f"not a MIPS relocatable object (type {elf.type}, machine {elf.machine})")
    if elf.flags & ni.EF_MIPS_ARCH != ni.EF_MIPS_ARCH_32R2 or elf.flags & (ni.EF_MIPS_PIC | ni.EF_MIPS_CPIC):
        problems.append(f"ELF flags 0x{elf.flags:08X}: not absolute MIPS32r2 code")
    abiflags = elf.section(".MIPS.abiflags")
    if abiflags is None or struct.unpack_from("<7B", elf.data, abiflags.offset + 2)[5] != 3:
        problems.append("not built for the soft-float ABI (the core has no FPU)")

    config = elf.section(CONFIG_SECTION)
    expected = ni.WORD_GROUPS[group][0]
    if config is None or config.size != 16 or config.type != ni.SHT_PROGBITS or not config.alloc:
        problems.append(f"no 16-byte section {CONFIG_SECTION} with the configuration words")
    else:
        words = struct.unpack_from("<4I", elf.data, config.offset)
        if words != expected:
            shown = " ".join(f"0x{w:08X}" for w in words)
            problems.append(f"{CONFIG_SECTION} holds {shown}, not the words of group {group}")
    for s in elf.sections:
        if s.name.startswith(STARTUP_SECTIONS) or (s.name.startswith(".config_") and s.name != CONFIG_SECTION):
            problems.append(f"section {s.name}: start-up, vectors or a second set of words")
        if s.name.startswith((".init_array", ".preinit_array", ".ctors", ".fini_array", ".dtors")) and s.size:
            problems.append(f"{s.name} holds {s.size} bytes: constructor code that needs a start-up to run it")

    defined = {n for n, d in symbols if d}
    if "main" not in defined:
        problems.append("main is not defined")
    for name in STARTUP_SYMBOLS:
        if name in defined:
            problems.append(f"symbol {name}: start-up or vector code")
    for name in sorted({n for n, d in symbols if not d} - runtime):
        problems.append(f"undefined symbol {name} is not an entry point of the arithmetic runtime")
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ni.add_part_and_words(parser)
    parser.add_argument("--runtime", required=True, help="the arithmetic runtime's header")
    parser.add_argument("object")
    args = parser.parse_args(argv)
    if ni.WORD_GROUPS[args.words][1] != args.part:
        ni.refuse(f"--words {args.words} belong to the {ni.WORD_GROUPS[args.words][1]}, not to the {args.part}")
    runtime = runtime_names(ni.read_input(args.runtime, "--runtime", binary=False))
    ni.elf_input(args.object, "OBJECT")
    problems = check(ni.read_input(args.object, "OBJECT"), args.words, runtime)
    return ni.verdict(args.object, problems, f"{args.part} relocatable object",
                      f"{args.part} relocatable object, words {args.words}: OK")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
