#!/usr/bin/env python3
"""The image checker must reject broken images: each case corrupts a copy of a good probe image (its
ELF, its HEX or the checker's expectations) and names the message the checker has to give.

  checker_cases.py --images DIR --list      the case names
  checker_cases.py --images DIR CASE        runs one case
"""

import argparse
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import check_image  # noqa: E402
import norvo_image as ni  # noqa: E402

# The probes with the options they are built with.
PROBES = {
    "220": ("probe_220f032b", "PIC32MX220F032B", "C", False),
    "150": ("probe_150f128d", "PIC32MX150F128D", "A", False),
    "220_debug": ("probe_220f032b_debug", "PIC32MX220F032B", "D", True),
}


class Image:
    """A writable copy of a probe: ELF bytes, HEX bytes by physical address, checker options."""

    def __init__(self, directory, probe):
        name, self.part, self.words, self.debug = PROBES[probe]
        with open(os.path.join(directory, name + ".elf"), "rb") as f:
            self.elf = bytearray(f.read())
        self.hex = ni.read_hex(os.path.join(directory, name + ".hex"))
        self.parsed = ni.parse_elf(bytes(self.elf))

    def problems(self):
        return check_image.check(bytes(self.elf), self.hex, self.part, self.words, self.debug)

    # ELF edits
    def symbol(self, name):
        return self.parsed.symbols[name]

    def file_offset(self, address):
        s = self.parsed.section_at(address)
        return s.offset + address - s.addr

    def put_word(self, address, value):
        struct.pack_into("<I", self.elf, self.file_offset(address), value)

    def get_word(self, address):
        return struct.unpack_from("<I", self.elf, self.file_offset(address))[0]

    def section_header(self, name):
        e_shoff, = struct.unpack_from("<I", self.elf, 32)
        e_shentsize, = struct.unpack_from("<H", self.elf, 46)
        return e_shoff + self.parsed.section(name).index * e_shentsize

    def set_section(self, name, field, value):
        offsets = {"flags": 8, "addr": 12, "size": 20}
        struct.pack_into("<I", self.elf, self.section_header(name) + offsets[field], value)

    def rename_section(self, name, new_name):
        shstrtab = self.parsed.sections[struct.unpack_from("<H", self.elf, 50)[0]]
        sh_name, = struct.unpack_from("<I", self.elf, self.section_header(name))
        at = shstrtab.offset + sh_name
        assert len(new_name) <= len(name)
        self.elf[at:at + len(name)] = new_name.encode().ljust(len(name), b"\0")

    def set_segment(self, index, field, value):
        e_phoff, = struct.unpack_from("<I", self.elf, 28)
        offsets = {"paddr": 12}
        struct.pack_into("<I", self.elf, e_phoff + 32 * index + offsets[field], value)

    def instruction_index(self, address, predicate, limit=64):
        """Address of the first instruction from `address` on that satisfies predicate(Insn)."""
        for i in range(limit):
            insn = check_image.Insn(address + 4 * i, self.get_word(address + 4 * i))
            if predicate(insn):
                return insn.address
        raise AssertionError(f"no such instruction after 0x{address:08X}")


def ebase(img):
    return ni.PARTS[img.part].ebase


def first_load_segment(img):
    return next(i for i, s in enumerate(img.parsed.segments) if s.type == ni.PT_LOAD and s.filesz)


def move_vectors_down(img):
    img.set_section(".vectors", "addr", ebase(img) + 0x100)


def grow_bss_into_stack(img):
    bss = img.parsed.section(".bss")
    part = ni.PARTS[img.part]
    img.set_section(".bss", "size", part.ram_base + part.ram_size - ni.MIN_STACK - bss.addr + 4)


def redirect_vector(n):
    def edit(img):
        slot = ebase(img) + 0x200 + 32 * n
        img.put_word(slot, img.get_word(slot) + 1)  # j to the next word
    return edit


def fill_vector_slot(n):
    def edit(img):
        img.put_word(ebase(img) + 0x200 + 32 * n + 12, 0x24080001)  # li t0, 1 after the jump
    return edit


def drop_saved_register(reg):
    def edit(img):
        handler = img.symbol("_norvo_general_exception")
        at = img.instruction_index(handler, lambda i: i.is_sw and i.rt == reg)
        img.put_word(at, check_image.NOP)
    return edit


def bootstrap_vector_elsewhere(img):
    at = img.instruction_index(0xBFC00380, lambda i: i.is_addiu)
    img.put_word(at, img.get_word(at) + 8)


def debug_handler_without_deret(img):
    at = img.instruction_index(0xBFC00480, lambda i: i.word == check_image.DERET)
    img.put_word(at, check_image.ERET)


def wrong_unlock_key(img):
    reset = img.symbol("_norvo_software_reset")
    at = img.instruction_index(reset, lambda i: i.is_ori and i.imm == 0x6655)
    img.put_word(at, img.get_word(at) + 1)


def reset_without_unlock_repeat(img):
    reset = img.symbol("_norvo_software_reset")
    at = img.instruction_index(reset, lambda i: i.is_branch)
    img.put_word(at, 0x1000FFFF)  # b . : spins on itself instead of unlocking again


def no_nmi_return(img):
    at = img.instruction_index(0xBFC00000, lambda i: i.word == check_image.ERET)
    img.put_word(at, check_image.NOP)


def call_debug_break(img):
    main = img.symbol("main")
    target = img.symbol("_norvo_debug_break")
    img.put_word(main, (3 << 26) | ((target >> 2) & 0x03FFFFFF))  # jal _norvo_debug_break


def set_flag(flag):
    def edit(img):
        struct.pack_into("<I", img.elf, 36, img.parsed.flags | flag)
    return edit


def soft_float_to_double(img):
    s = img.parsed.section(".MIPS.abiflags")
    img.elf[s.offset + 7] = 1


def set_entry(img):
    struct.pack_into("<I", img.elf, 24, img.symbol("main"))


def hex_config_bit(img):
    at = ni.physical(ni.CONFIG_WORDS + 8) + 2  # DEVCFG1 bits 23..16: FWDTEN is bit 23
    img.hex[at] |= 0x80


def hex_add(physical_address, length):
    def edit(img):
        for i in range(length):
            img.hex[physical_address + i] = 0x5A
    return edit


def hex_flip_code(img):
    at = ni.physical(img.symbol("main"))
    img.hex[at] ^= 0xFF


def options(**changes):
    def edit(img):
        for key, value in changes.items():
            setattr(img, key, value)
    return edit


# name: (probe, edit, the message or messages the checker must give)
CASES = {
    "entry_not_reset_vector": ("220", set_entry, "entry point"),
    "pic_code": ("220", set_flag(ni.EF_MIPS_CPIC), "PIC/CPIC"),
    "hard_float_abi": ("150", soft_float_to_double, "not soft float"),
    "words_of_other_group": ("220", options(words="D"), "DEVCFG2 at 0xBFC00BF4 is 0xFFF8FCDE"),
    "words_of_other_processor": ("220", options(words="A"), "belong to the PIC32MX150F128D"),
    "watchdog_on_in_hex": ("220", hex_config_bit, "HEX: DEVCFG1 at 0xBFC00BF8 is 0xFFF4CEDA"),
    "hex_record_in_ram": ("150", hex_add(0x00000000, 16), "outside program flash and boot flash"),
    "hex_in_empty_stretch": ("220", hex_add(0x1D000000, 4), "must stay erased"),
    "hex_differs_from_elf": ("150", hex_flip_code, "different in HEX and ELF"),
    "code_in_empty_stretch": ("220", move_vectors_down, "below the general-exception vector, which stays empty"),
    "constructor": ("220", lambda img: img.rename_section(".rodata", ".ctors"), ".ctors holds"),
    "got_section": ("150", lambda img: img.rename_section(".comment", ".got"), "unexpected section .got"),
    "stack_headroom": ("220", grow_bss_into_stack, "less than 1024 bytes"),
    "segment_outside_flash": ("220", lambda img: img.set_segment(first_load_segment(img), "paddr", 0),
                              "not inside physical program or boot flash"),
    "interrupt_vector_redirected": ("150", redirect_vector(17), "interrupt vector 17 "),
    "interrupt_vector_not_alone": ("220", fill_vector_slot(43), "interrupt vector 43 "),
    "handler_forgets_t3": ("220", drop_saved_register(11), "does not save $11"),
    "handler_forgets_ra": ("150", drop_saved_register(31), "does not save $31"),
    "bootstrap_vector_elsewhere": ("220", bootstrap_vector_elsewhere, "bootstrap exception vector"),
    "debug_handler_without_deret": ("150", debug_handler_without_deret, "does not leave debug mode"),
    "reset_wrong_unlock_key": ("220", wrong_unlock_key, "software reset is not"),
    "reset_does_not_repeat": ("150", reset_without_unlock_repeat, "software reset is not"),
    "no_nmi_return": ("220", no_nmi_return, "NMI test"),
    "production_checked_as_debug": ("220", options(debug=True), ("leaves 0xBFC00480-0xBFC00BEF",
                                                                 "first 512 bytes of RAM",
                                                                 "without the debugger-break routine")),
    "debug_checked_as_production": ("220_debug", options(debug=False), "without a debug-exception handler"),
    "debug_break_called": ("220_debug", call_debug_break, "debugger-break routine is called"),
    "executable_ram": ("220", lambda img: img.set_section(".data", "flags", ni.SHF_ALLOC | ni.SHF_WRITE
                                                          | ni.SHF_EXECINSTR), "executable and lies in RAM"),
}


def run_case(directory, name):
    probe, edit, expected = CASES[name]
    img = Image(directory, probe)
    baseline = img.problems()
    if baseline:
        print(f"{name}: the unmodified {PROBES[probe][0]} already fails:\n  " + "\n  ".join(baseline))
        return 1
    edit(img)
    problems = img.problems()
    missing = [e for e in ((expected,) if isinstance(expected, str) else expected)
               if not any(e in p for p in problems)]
    if missing:
        print(f"{name}: expected problems containing {missing}, the checker gave:")
        for p in problems or ["(nothing: the broken image passes)"]:
            print(f"  {p}")
        return 1
    print(f"{name}: rejected as expected:\n  " + "\n  ".join(problems))
    return 0


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--images", required=True)
    parser.add_argument("--list", action="store_true")
    parser.add_argument("case", nargs="?", choices=sorted(CASES))
    args = parser.parse_args(argv)
    if args.list:
        print(";".join(CASES))
        return 0
    if not args.case:
        parser.error("name a case or give --list")
    return run_case(args.images, args.case)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
