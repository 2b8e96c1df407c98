#!/usr/bin/env python3
"""Checks a built chip image (ELF and its Intel HEX) against the PIC32MX image rules: entry and ABI,
memory layout of the processor, vectors and their targets, software reset, configuration words,
empty stretches, debug layout, stack headroom, no dynamic initialisation.

  check_image.py --part PART --words A|B|C|D [--debug] IMAGE.elf IMAGE.hex
"""

import argparse
import struct
import sys

import norvo_image as ni
from norvo_image import ImageError, physical

# Boot-flash windows (offsets from 0xBFC00000): a section lies inside one of them.
RESET_WINDOW = (0x000, 0x380)
BEV_WINDOW = (0x380, 0x480)
DEBUG_WINDOW = (0x480, 0xBF0)
CONFIG_WINDOW = (0xBF0, 0xC00)

SYSKEY, RSWRST, RSWRSTSET = 0xBF80F230, 0xBF80F610, 0xBF80F618
UNLOCK = (0, 0xAA996655, 0x556699AA)

CP0_STATUS, CP0_CAUSE, CP0_DEPC = (12, 0), (13, 0), (24, 0)
REG_SP, REG_RA, REG_A0, REG_A1 = 29, 31, 4, 5
# at, v0-v1, a0-a3, t0-t9, ra: what a called function may change.
CALLER_SAVED = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25, 31}
NOP, ERET, DERET, EHB, SDBBP, JR_RA = 0, 0x42000018, 0x4200001F, 0x000000C0, 0x7000003F, 0x03E00008


def sext16(v):
    return v - 0x10000 if v & 0x8000 else v


class Insn:
    """The few MIPS32 instruction forms the vectors, handlers and reset are made of."""

    def __init__(self, address, word):
        self.address, self.word = address, word
        self.op, self.rs, self.rt, self.rd = word >> 26, (word >> 21) & 31, (word >> 16) & 31, (word >> 11) & 31
        self.imm, self.funct = word & 0xFFFF, word & 0x3F

    def jump_target(self):
        """Target of j/jal, or of a PC-relative branch (beq, bne, bal ...)."""
        if self.op in (2, 3):
            return ((self.address + 4) & 0xF0000000) | ((self.word & 0x03FFFFFF) << 2)
        if self.op in (1, 4, 5, 6, 7):
            return (self.address + 4 + (sext16(self.imm) << 2)) & 0xFFFFFFFF
        return None

    is_j = property(lambda s: s.op == 2)
    is_jal = property(lambda s: s.op == 3)
    is_branch = property(lambda s: s.op in (1, 4, 5, 6, 7))
    is_jr = property(lambda s: s.op == 0 and s.funct == 8)
    is_jalr = property(lambda s: s.op == 0 and s.funct == 9)
    is_lui = property(lambda s: s.op == 0x0F)
    is_addiu = property(lambda s: s.op == 0x09)
    is_ori = property(lambda s: s.op == 0x0D)
    is_sw = property(lambda s: s.op == 0x2B)
    is_lw = property(lambda s: s.op == 0x23)
    is_mtc0 = property(lambda s: s.op == 0x10 and s.rs == 4)
    is_mfc0 = property(lambda s: s.op == 0x10 and s.rs == 0)
    is_mfhi = property(lambda s: s.op == 0 and s.funct == 0x10 and s.rs == 0 and s.rt == 0)
    is_mflo = property(lambda s: s.op == 0 and s.funct == 0x12 and s.rs == 0 and s.rt == 0)
    is_di = property(lambda s: (s.word & 0xFFE0FFFF) == 0x41606000)
    cp0 = property(lambda s: (s.rd, s.word & 7))


class Trace:
    """Straight-line run over a handler: register constants (lui/addiu/ori), CP0 writes, stores
    and loads, up to the instruction that leaves (j, jr, deret, eret, a backward branch)."""

    def __init__(self, elf, address, limit=40):
        self.regs = {0: 0}
        self.cp0_writes, self.cp0_reads, self.stores, self.loads, self.insns = {}, {}, [], [], []
        self.exit, self.target = None, None
        pending = None
        for i in range(limit):
            insn = Insn(address + 4 * i, elf.word(address + 4 * i))
            self.insns.append(insn)
            self._step(insn)
            if pending is not None:          # the delay slot has run
                self.exit, self.target = pending
                return
            if insn.is_j or insn.is_jal or (insn.is_branch and insn.jump_target() <= insn.address):
                pending = ("jump", insn.jump_target())
            elif insn.is_jr or insn.is_jalr:
                pending = ("jump", self.regs.get(insn.rs))
            elif insn.word in (ERET, DERET):
                self.exit = "deret" if insn.word == DERET else "eret"
                self.target = self.cp0_writes.get(CP0_DEPC)
                return

    def _step(self, insn):
        r = self.regs
        if insn.is_lui:
            r[insn.rt] = insn.imm << 16
        elif insn.is_addiu and insn.rs in r:
            r[insn.rt] = (r[insn.rs] + sext16(insn.imm)) & 0xFFFFFFFF
        elif insn.is_ori and insn.rs in r:
            r[insn.rt] = r[insn.rs] | insn.imm
        elif insn.is_mtc0:
            self.cp0_writes[insn.cp0] = r.get(insn.rt)
        elif insn.is_mfc0:
            self.cp0_reads[insn.rt] = insn.cp0
            r.pop(insn.rt, None)
        elif insn.is_sw:
            base = r.get(insn.rs)
            address = None if base is None else (base + sext16(insn.imm)) & 0xFFFFFFFF
            self.stores.append((insn, address, r.get(insn.rt)))
        elif insn.is_lw:
            base = r.get(insn.rs)
            self.loads.append((insn, None if base is None else (base + sext16(insn.imm)) & 0xFFFFFFFF))
            r.pop(insn.rt, None)
        elif insn.op == 0 and insn.funct not in (8, 9) and insn.rd:
            r.pop(insn.rd, None)


class Checker:
    def __init__(self, elf, hex_image, part, group, debug):
        self.elf, self.hex, self.part, self.group, self.debug = elf, hex_image, part, group, debug
        self.problems = []

    def fail(self, message):
        self.problems.append(message)

    def symbol(self, name):
        value = self.elf.symbols.get(name)
        if value is None:
            self.fail(f"symbol {name} is missing")
        return value

    def run(self):
        for check in (self.check_header, self.check_abiflags, self.check_sections, self.check_placement,
                      self.check_hex, self.check_config_words, self.check_reset_entry, self.check_vectors,
                      self.check_debug, self.check_software_reset):
            what = check.__name__[6:].replace("_", " ")
            try:
                check()
            except ImageError as e:
                self.fail(f"{what}: {e}")
            except (struct.error, IndexError, ValueError) as e:
                self.fail(f"{what}: malformed ELF ({e})")
        return self.problems

    # --- ELF header and ABI ---------------------------------------------------------------------

    def check_header(self):
        e = self.elf
        if e.type != ni.ET_EXEC or e.machine != ni.EM_MIPS:
            self.fail(f"not a MIPS executable (type {e.type}, machine {e.machine})")
        if e.entry != ni.BOOT_FLASH[0]:
            self.fail(f"entry point 0x{e.entry:08X}, not the reset vector 0xBFC00000")
        if e.flags & ni.EF_MIPS_ARCH != ni.EF_MIPS_ARCH_32R2:
            self.fail(f"ELF flags 0x{e.flags:08X}: architecture is not MIPS32r2 (M4K)")
        if e.flags & (ni.EF_MIPS_PIC | ni.EF_MIPS_CPIC):
            self.fail(f"ELF flags 0x{e.flags:08X}: PIC/CPIC (abicalls) code; the images are absolute code")
        if e.flags & ni.EF_MIPS_ABI not in (0, ni.EF_MIPS_ABI_O32):
            self.fail(f"ELF flags 0x{e.flags:08X}: not the o32 ABI")

    def check_abiflags(self):
        s = self.elf.section(".MIPS.abiflags")
        if s is None or s.type != ni.SHT_MIPS_ABIFLAGS or s.size < 24:
            self.fail("no .MIPS.abiflags record: cannot tell the floating-point ABI")
            return
        _version, isa_level, isa_rev, _gpr, cpr1_size, _cpr2, fp_abi = struct.unpack_from(
            "<HBBBBBB", self.elf.data, s.offset)
        if fp_abi != 3:
            self.fail(f".MIPS.abiflags: floating-point ABI {fp_abi}, not soft float (3); the core has no FPU")
        if cpr1_size != 0:
            self.fail(".MIPS.abiflags: uses FPU registers; the core has no FPU")
        if (isa_level, isa_rev) != (32, 2):
            self.fail(f".MIPS.abiflags: ISA MIPS{isa_level}r{isa_rev}, not MIPS32r2")

    # --- sections and memory layout -------------------------------------------------------------

    UNEXPECTED = (".interp", ".dynamic", ".dynsym", ".dynstr", ".hash", ".gnu.hash", ".got", ".got.plt",
                  ".plt", ".MIPS.stubs", ".rel.dyn", ".rela.dyn", ".tdata", ".tbss")
    CONSTRUCTORS = (".init_array", ".preinit_array", ".fini_array", ".ctors", ".dtors")

    def check_sections(self):
        for s in self.elf.sections:
            if s.name in self.UNEXPECTED or s.name.startswith((".got", ".rel.dyn")):
                self.fail(f"unexpected section {s.name}: dynamic linking or PIC leftovers")
            if s.name.startswith(self.CONSTRUCTORS) and s.size:
                self.fail(f"{s.name} holds {s.size} bytes: a static needs a constructor or destructor, "
                          "but start-up runs none")
        for seg in self.elf.segments:
            if seg.type in (ni.PT_INTERP, ni.PT_DYNAMIC):
                self.fail("program header for an interpreter or dynamic section")

    def region_of(self, s):
        p = self.part
        if ni.BOOT_FLASH[0] <= s.addr < ni.BOOT_FLASH[0] + ni.BOOT_FLASH[1]:
            return "boot"
        if p.program_base <= s.addr < p.program_base + p.program_size:
            return "program"
        if p.ram_base <= s.addr < p.ram_base + p.ram_size:
            return "ram"
        return None

    def check_placement(self):
        p = self.part
        vectors_at = p.ebase + 0x180
        vectors_end = p.ebase + 0x780
        ram_start = p.ram_base + (ni.DEBUGGER_RAM if self.debug else 0)
        ram_limit = p.ram_base + p.ram_size - ni.MIN_STACK
        windows = [RESET_WINDOW, BEV_WINDOW, CONFIG_WINDOW] + ([] if self.debug else [DEBUG_WINDOW])
        found_vectors = False
        for s in self.elf.sections:
            if not s.alloc or not s.size:
                continue
            region = self.region_of(s)
            where = f"section {s.name} (0x{s.addr:08X}-0x{s.end - 1:08X})"
            if region is None:
                self.fail(f"{where} lies outside boot flash, program flash and RAM of the {p.name}")
            elif region == "boot":
                lo, hi = s.addr - ni.BOOT_FLASH[0], s.end - ni.BOOT_FLASH[0]
                if not any(w[0] <= lo and hi <= w[1] for w in windows):
                    self.fail(f"{where} is not inside one boot-flash window (reset code below 0xBFC00380, "
                              "bootstrap vector, " + ("" if self.debug else "debug vector, ") +
                              "configuration words" + (": a debug image leaves 0xBFC00480-0xBFC00BEF "
                                                       "to the debugger" if self.debug else "") + ")")
            elif region == "program":
                if s.end > p.program_base + p.program_size:
                    self.fail(f"{where} runs past the end of program flash")
                if s.addr < vectors_at and s.end > p.ebase:
                    self.fail(f"{where} overlaps 0x{p.ebase:08X}-0x{vectors_at - 1:08X}, below the "
                              "general-exception vector, which stays empty")
                if s.addr == vectors_at:
                    found_vectors = True
                    if s.end > vectors_end:
                        self.fail(f"{where}: the vector area ends at 0x{vectors_end:08X}")
                elif s.addr < vectors_end and s.end > vectors_at:
                    self.fail(f"{where} runs into the vector area 0x{vectors_at:08X}-0x{vectors_end - 1:08X}")
            else:
                if s.executable:
                    self.fail(f"{where} is executable and lies in RAM: no code runs from RAM")
                if s.addr < ram_start:
                    self.fail(f"{where} lies in the first 512 bytes of RAM, which belong to the debugger")
                if s.end > ram_limit:
                    self.fail(f"{where} ends above 0x{ram_limit:08X}: less than {ni.MIN_STACK} bytes "
                              "of RAM left for the stack")
        if not found_vectors:
            self.fail(f"no section starts at the general-exception vector 0x{vectors_at:08X}")
        for seg in self.elf.segments:
            if seg.type == ni.PT_LOAD and seg.filesz and not self.in_flash(seg.paddr, seg.filesz):
                self.fail(f"loadable segment at physical 0x{seg.paddr:08X} (+{seg.filesz} bytes) "
                          "is not inside physical program or boot flash")

    def in_flash(self, physical_address, length=1):
        for base, size in ((self.part.program_base, self.part.program_size), ni.BOOT_FLASH):
            lo = physical(base)
            if lo <= physical_address and physical_address + length <= lo + size:
                return True
        return False

    def check_hex(self):
        if self.hex is None:
            return
        outside = [a for a in self.hex if not self.in_flash(a)]
        if outside:
            runs = ", ".join(f"0x{a:08X}-0x{b:08X}" for a, b in ni.ranges(outside)[:4])
            self.fail(f"HEX has bytes outside program flash and boot flash (physical {runs})")
        loaded = self.elf.load_image()
        missing = [a for a in loaded if a not in self.hex]
        extra = [a for a in self.hex if a not in loaded]
        differ = [a for a in loaded if a in self.hex and self.hex[a] != loaded[a]]
        for what, addresses in (("missing from the HEX", missing), ("in the HEX but not in the ELF", extra),
                                ("different in HEX and ELF", differ)):
            if addresses:
                first, last = ni.ranges(addresses)[0]
                self.fail(f"{len(addresses)} bytes {what}, first at physical 0x{first:08X}-0x{last:08X}")
        # Empty stretches, seen as the programmer sees them.
        empty = [(physical(self.part.ebase), 0x180, "below the general-exception vector")]
        if self.debug:
            empty.append((physical(ni.BOOT_FLASH[0]) + DEBUG_WINDOW[0], DEBUG_WINDOW[1] - DEBUG_WINDOW[0],
                          "the debugger's boot flash"))
        for lo, size, what in empty:
            used = [a for a in self.hex if lo <= a < lo + size]
            if used:
                self.fail(f"HEX programs {len(used)} bytes in physical 0x{lo:08X}-0x{lo + size - 1:08X} "
                          f"({what}), which must stay erased")

    # --- configuration words --------------------------------------------------------------------

    def check_config_words(self):
        words, processor = ni.WORD_GROUPS[self.group]
        if processor != self.part.name:
            self.fail(f"configuration words of group {self.group} belong to the {processor}, "
                      f"not to the {self.part.name}")
        names = ("DEVCFG3", "DEVCFG2", "DEVCFG1", "DEVCFG0")
        sources = [("ELF", self.elf_word)]
        if self.hex is not None:
            sources.append(("HEX", self.hex_word))
        for source, read in sources:
            for i, (name, expected) in enumerate(zip(names, words)):
                address = ni.CONFIG_WORDS + 4 * i
                actual = read(address)
                if actual != expected:
                    shown = "missing" if actual is None else f"0x{actual:08X}"
                    self.fail(f"{source}: {name} at 0x{address:08X} is {shown}, group {self.group} has "
                              f"0x{expected:08X}")

    def elf_word(self, address):
        try:
            return self.elf.word(address)
        except ImageError:
            return None

    def hex_word(self, address):
        at = physical(address)
        if any(at + i not in self.hex for i in range(4)):
            return None
        return int.from_bytes(bytes(self.hex[at + i] for i in range(4)), "little")

    # --- code at the vectors ----------------------------------------------------------------------

    def leads_to_reset(self, address, what):
        """A vector or handler that ends in a jump to the software reset."""
        reset = self.symbol("_norvo_software_reset")
        if reset is None or address == reset:
            return
        trace = Trace(self.elf, address)
        if trace.exit != "jump" or trace.target != reset:
            where = "nowhere" if trace.target is None else f"0x{trace.target:08X}"
            self.fail(f"{what} at 0x{address:08X} leads to {where}, not to the software reset 0x{reset:08X}")

    def check_reset_entry(self):
        entry = ni.BOOT_FLASH[0]
        reset = self.symbol("_reset")
        if reset is not None and reset != entry:
            self.fail(f"_reset is at 0x{reset:08X}, not at the reset vector 0xBFC00000")
        # Before anything else the entry tells a non-maskable interrupt (Status.NMI) from a reset
        # and returns from the former with eret.
        trace = Trace(self.elf, entry, limit=12)
        reads_status = CP0_STATUS in trace.cp0_reads.values()
        if not reads_status or trace.exit != "eret" or trace.stores:
            self.fail("reset entry does not begin with the NMI test: read Status, return with eret "
                      "on an NMI before touching anything else")
        self.leads_to_reset(entry + BEV_WINDOW[0], "bootstrap exception vector")

    def check_vectors(self):
        ebase = self.part.ebase
        general = ebase + 0x180
        trace = Trace(self.elf, general, limit=2)
        if trace.exit == "jump" and trace.target is not None:
            self.check_general_handler(trace.target)
        else:
            self.fail(f"general-exception vector at 0x{general:08X} does not jump to a handler")
        default = self.symbol("_norvo_default_interrupt")
        for n in range(44):
            slot = ebase + 0x200 + 32 * n
            words = [self.elf.word(slot + 4 * i) for i in range(2)]
            first = Insn(slot, words[0])
            rest = [self.elf.word(slot + 4 * i) for i in range(2, 8)] if self.elf.section_at(slot + 31) else []
            if not first.is_j or first.jump_target() != default or words[1] != NOP or any(rest):
                self.fail(f"interrupt vector {n} at 0x{slot:08X} is not one jump to the default "
                          "interrupt handler")
        if default is not None:
            self.leads_to_reset(default, "default interrupt handler")

    def check_general_handler(self, handler):
        trace = Trace(self.elf, handler, limit=48)
        call = next((i for i in trace.insns if i.is_jal), None)
        if call is None:
            self.fail(f"general-exception handler at 0x{handler:08X} calls no default handler")
            return
        saved = {i.rt for i, _a, _v in trace.stores if i.rs == REG_SP}
        hi_lo = sum(1 for i in trace.insns if i.is_mfhi or i.is_mflo)
        missing = sorted(CALLER_SAVED - saved)
        if missing or hi_lo < 2:
            names = ", ".join(f"${r}" for r in missing) + (" hi/lo" if hi_lo < 2 else "")
            self.fail(f"general-exception handler does not save {names.strip(', ')} before its call")
        if trace.cp0_reads.get(REG_A0) != CP0_CAUSE or trace.cp0_reads.get(REG_A1) != CP0_STATUS:
            self.fail("general-exception handler does not pass Cause in a0 and Status in a1")
        self.leads_to_reset(call.jump_target(), "default general-exception handler")

    def check_debug(self):
        debug_vector = ni.BOOT_FLASH[0] + DEBUG_WINDOW[0]
        brk = self.elf.symbols.get("_norvo_debug_break")
        if not self.debug:
            if self.elf.section_at(debug_vector) is None:
                self.fail("production image without a debug-exception handler at 0xBFC00480")
                return
            trace = Trace(self.elf, debug_vector, limit=8)
            reset = self.symbol("_norvo_software_reset")
            if trace.exit != "deret" or trace.target != reset:
                self.fail("debug-exception handler at 0xBFC00480 does not leave debug mode (deret) "
                          "into the software reset")
            if brk is not None:
                self.fail("production image carries the debugger-break routine")
            return
        if brk is None:
            self.fail("debug image without the debugger-break routine _norvo_debug_break")
            return
        if [self.elf.word(brk + 4 * i) for i in range(2)] != [SDBBP, JR_RA]:
            self.fail(f"_norvo_debug_break at 0x{brk:08X} is not sdbbp; jr ra")
        for s in self.elf.sections:
            if not (s.alloc and s.executable and s.type == ni.SHT_PROGBITS):
                continue
            words = struct.unpack_from(f"<{s.size // 4}I", self.elf.data, s.offset)
            for i, w in enumerate(words):
                insn = Insn(s.addr + 4 * i, w)
                if (insn.is_jal or insn.is_j or insn.is_branch) and insn.jump_target() == brk:
                    self.fail(f"the debugger-break routine is called from 0x{insn.address:08X}")
                if insn.is_lui and i + 1 < len(words) and insn.imm == ((brk + 0x8000) >> 16) & 0xFFFF:
                    nxt = Insn(insn.address + 4, words[i + 1])
                    if nxt.is_addiu and nxt.rs == insn.rt and (nxt.imm & 0xFFFF) == brk & 0xFFFF:
                        self.fail(f"the address of the debugger-break routine is taken at 0x{insn.address:08X}")

    def check_software_reset(self):
        reset = self.symbol("_norvo_software_reset")
        if reset is None:
            return
        first = [Insn(reset + 4 * i, self.elf.word(reset + 4 * i)) for i in range(2)]
        if not first[0].is_di or first[1].word != EHB:
            self.fail("software reset does not start with di; ehb")
        trace = Trace(self.elf, reset, limit=32)
        writes = [(a, v) for _i, a, v in trace.stores]
        expected = [(SYSKEY, v) for v in UNLOCK] + [(RSWRSTSET, 1)]
        loop_start = trace.stores[0][0].address if trace.stores else None
        if (writes != expected or [a for _i, a in trace.loads] != [RSWRST] or trace.exit != "jump"
                or trace.target != loop_start):
            shown = ", ".join("?" if a is None else f"0x{a:08X}:=" + ("?" if v is None else f"0x{v:X}")
                              for a, v in writes)
            self.fail(f"software reset is not SYSKEY := 0, 0xAA996655, 0x556699AA; RSWRSTSET := 1; read "
                      f"RSWRST; repeat (it writes {shown or 'nothing'})")


def check(elf_data, hex_image, part, group, debug):
    """The problems of an image, as messages; an empty list for a good image."""
    try:
        elf = ni.parse_elf(elf_data)
    except (ImageError, struct.error, ValueError, IndexError) as e:
        return [f"unreadable ELF: {e}"]
    return Checker(elf, hex_image, ni.PARTS[part], group, debug).run()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ni.add_part_and_words(parser)
    parser.add_argument("--debug", action="store_true", help="the image is a debug image")
    parser.add_argument("elf")
    parser.add_argument("hex")
    args = parser.parse_args(argv)
    ni.elf_input(args.elf, "IMAGE.elf")
    elf_data = ni.read_input(args.elf, "IMAGE.elf")
    try:
        hex_image = ni.read_hex(args.hex)
    except OSError as e:
        ni.refuse(f"IMAGE.hex: cannot read {args.hex}: {e.strerror}")
    except ImageError as e:
        ni.refuse(f"IMAGE.hex: {args.hex}: {e}")
    problems = check(elf_data, hex_image, args.part, args.words, args.debug)
    kind = "debug image" if args.debug else "image"
    return ni.verdict(args.elf, problems, f"{args.part} {kind}, words {args.words}",
                      f"{args.part} {kind}, words {args.words}: layout OK")


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
