"""Reading PIC32MX chip images: ELF32 (little-endian MIPS) and Intel HEX, and the memory map of the
three processors, and how the tools refuse a bad input. Standard library only; shared by
check_image.py, check_object.py, size_table.py and bench-images."""

import os
import struct
import sys
from dataclasses import dataclass, field

BOOT_FLASH = (0xBFC00000, 0xC00)        # 3 KB, KSEG1
CONFIG_WORDS = 0xBFC00BF0               # DEVCFG3, DEVCFG2, DEVCFG1, DEVCFG0
DEBUGGER_RAM = 0x200                    # a debug image leaves this much RAM to the debugger
MIN_STACK = 1024


@dataclass(frozen=True)
class Part:
    name: str
    program_size: int
    ram_size: int
    ebase: int
    program_base: int = 0x9D000000      # KSEG0
    ram_base: int = 0xA0000000          # KSEG1


PARTS = {p.name: p for p in (
    Part("PIC32MX150F128D", 0x20000, 0x8000, 0x9D01F000),
    Part("PIC32MX150F128B", 0x20000, 0x8000, 0x9D01F000),
    Part("PIC32MX220F032B", 0x8000, 0x2000, 0x9D000000),
)}

# The published configuration words, in address order: DEVCFG3, DEVCFG2, DEVCFG1, DEVCFG0.
WORD_GROUPS = {
    "A": ((0xFFFFFFFF, 0xFFFFFFFF, 0xFF74CEDA, 0x7FFFFFEB), "PIC32MX150F128D"),
    "B": ((0xFFFFFFFF, 0xFFFFFFFF, 0xFF74CEDA, 0x7FFFFFFB), "PIC32MX150F128B"),
    "C": ((0xBFFFFFFF, 0xFFF8FCDE, 0xFF74CEDA, 0x7FFFFFFB), "PIC32MX220F032B"),
    "D": ((0xFFFFFFFF, 0xFFF9FF9B, 0xFF74CEDA, 0x7FFFFFFB), "PIC32MX220F032B"),
}


def physical(address):
    """KSEG0 and KSEG1 both map onto the physical address space by dropping the top three bits."""
    return address & 0x1FFFFFFF


# ELF constants used here.
ET_EXEC, EM_MIPS = 2, 8
PT_LOAD, PT_INTERP, PT_DYNAMIC = 1, 3, 2
SHT_PROGBITS, SHT_SYMTAB, SHT_NOBITS, SHT_MIPS_ABIFLAGS = 1, 2, 8, 0x7000002A
SHF_WRITE, SHF_ALLOC, SHF_EXECINSTR = 0x1, 0x2, 0x4
EF_MIPS_PIC, EF_MIPS_CPIC, EF_MIPS_ARCH, EF_MIPS_ARCH_32R2 = 0x2, 0x4, 0xF0000000, 0x70000000
EF_MIPS_ABI, EF_MIPS_ABI_O32 = 0x0000F000, 0x00001000


class ImageError(Exception):
    pass


def refuse(message):
    """A bad option or input file: the tool says which, on standard error, and ends with exit code 2
    (1 stays the answer of a check that found problems)."""
    print(f"{os.path.basename(sys.argv[0])}: {message}", file=sys.stderr)
    sys.exit(2)


def add_part_and_words(parser):
    """The options every checker takes: the processor and the configuration-word group."""
    parser.add_argument("--part", required=True, choices=sorted(PARTS))
    parser.add_argument("--words", required=True, choices=sorted(WORD_GROUPS))


def verdict(path, problems, failed, passed):
    """Prints a checker's findings (a FAIL line each) or its passing line; the exit code: 1, 0."""
    if problems:
        print(f"{path}: {len(problems)} problem(s) in this {failed}:")
        for p in problems:
            print(f"  FAIL {p}")
        return 1
    print(f"{path}: {passed}")
    return 0


def read_input(path, what, binary=True):
    """The contents of an input file, or the tool's refusal naming the option or role `what`."""
    try:
        with open(path, "rb" if binary else "r") as f:
            return f.read()
    except OSError as e:
        refuse(f"{what}: cannot read {path}: {e.strerror}")


def elf_input(path, what):
    """An input ELF file, parsed; a file that is not one is refused."""
    try:
        return parse_elf(read_input(path, what))
    except ImageError as e:
        refuse(f"{what}: {path}: {e}")
    except (struct.error, ValueError, IndexError):
        refuse(f"{what}: {path}: truncated or damaged ELF file")


@dataclass
class Section:
    index: int
    name: str
    type: int
    flags: int
    addr: int
    offset: int
    size: int

    @property
    def alloc(self):
        return bool(self.flags & SHF_ALLOC)

    @property
    def executable(self):
        return bool(self.flags & SHF_EXECINSTR)

    @property
    def end(self):
        return self.addr + self.size


@dataclass
class Segment:
    type: int
    offset: int
    vaddr: int
    paddr: int
    filesz: int
    memsz: int
    flags: int


@dataclass
class Elf:
    data: bytes
    type: int = 0
    machine: int = 0
    entry: int = 0
    flags: int = 0
    sections: list = field(default_factory=list)
    segments: list = field(default_factory=list)
    symbols: dict = field(default_factory=dict)

    def section(self, name):
        return next((s for s in self.sections if s.name == name), None)

    def section_at(self, address):
        """The allocated section with initialised bytes that holds this virtual address."""
        for s in self.sections:
            if s.alloc and s.type != SHT_NOBITS and s.addr <= address < s.end:
                return s
        return None

    def read(self, address, length):
        s = self.section_at(address)
        if s is None or address + length > s.end:
            raise ImageError(f"no initialised bytes at 0x{address:08X}..0x{address + length - 1:08X}")
        start = s.offset + address - s.addr
        return self.data[start:start + length]

    def word(self, address):
        return struct.unpack("<I", self.read(address, 4))[0]

    def load_image(self):
        """The bytes the loadable segments put into memory, by physical address."""
        image = {}
        for seg in self.segments:
            if seg.type == PT_LOAD and seg.filesz:
                for i, b in enumerate(self.data[seg.offset:seg.offset + seg.filesz]):
                    image[seg.paddr + i] = b
        return image


def read_elf(path):
    with open(path, "rb") as f:
        data = f.read()
    return parse_elf(data)


def parse_elf(data):
    if data[:4] != b"\x7fELF":
        raise ImageError("not an ELF file")
    if data[4] != 1 or data[5] != 1:
        raise ImageError("not a 32-bit little-endian ELF file (the M4K core is little-endian)")
    (e_type, e_machine, _version, e_entry, e_phoff, e_shoff, e_flags, _ehsize, e_phentsize, e_phnum,
     e_shentsize, e_shnum, e_shstrndx) = struct.unpack_from("<HHIIIIIHHHHHH", data, 16)
    elf = Elf(data, e_type, e_machine, e_entry, e_flags)
    for i in range(e_phnum):
        fields = struct.unpack_from("<8I", data, e_phoff + i * e_phentsize)
        p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags, _align = fields
        elf.segments.append(Segment(p_type, p_offset, p_vaddr, p_paddr, p_filesz, p_memsz, p_flags))
    raw = [struct.unpack_from("<10I", data, e_shoff + i * e_shentsize) for i in range(e_shnum)]
    names = raw[e_shstrndx] if e_shnum else None

    def string(table_offset, offset):
        end = data.index(b"\0", table_offset + offset)
        return data[table_offset + offset:end].decode("ascii", "replace")

    for i, (sh_name, sh_type, sh_flags, sh_addr, sh_offset, sh_size, sh_link, *_rest) in enumerate(raw):
        elf.sections.append(Section(i, string(names[4], sh_name), sh_type, sh_flags, sh_addr,
                                    sh_offset, sh_size))
    for i, (_n, sh_type, _f, _a, sh_offset, sh_size, sh_link, *_rest) in enumerate(raw):
        if sh_type != SHT_SYMTAB:
            continue
        strtab = raw[sh_link][4]
        for j in range(sh_size // 16):
            st_name, st_value, _size, _info, _other, st_shndx = struct.unpack_from(
                "<IIIBBH", data, sh_offset + j * 16)
            if st_name and st_shndx:
                elf.symbols.setdefault(string(strtab, st_name), st_value)
    return elf


def read_hex(path):
    """Intel HEX (record types 00, 01, 02, 04, 05) as {address: byte}; checks every checksum."""
    image = {}
    base = 0
    seen_end = False
    with open(path) as f:
        lines = f.read().splitlines()
    for number, line in enumerate(lines, 1):
        line = line.strip()
        if not line:
            continue
        if seen_end:
            raise ImageError(f"HEX line {number}: record after the end-of-file record")
        if not line.startswith(":"):
            raise ImageError(f"HEX line {number}: does not start with ':'")
        try:
            record = bytes.fromhex(line[1:])
        except ValueError:
            raise ImageError(f"HEX line {number}: not hexadecimal") from None
        if len(record) < 5 or len(record) != record[0] + 5:
            raise ImageError(f"HEX line {number}: length byte does not match the record")
        if sum(record) & 0xFF:
            raise ImageError(f"HEX line {number}: checksum mismatch")
        count, offset, kind, payload = record[0], (record[1] << 8) | record[2], record[3], record[4:-1]
        if kind == 0:
            for i, b in enumerate(payload):
                address = base + offset + i
                if address in image:
                    raise ImageError(f"HEX line {number}: address 0x{address:08X} given twice")
                image[address] = b
        elif kind == 1:
            seen_end = True
        elif kind == 2 and count == 2:
            base = ((payload[0] << 8) | payload[1]) << 4
        elif kind == 4 and count == 2:
            base = ((payload[0] << 8) | payload[1]) << 16
        elif kind in (3, 5):
            pass  # start address: no meaning for the programmer
        else:
            raise ImageError(f"HEX line {number}: unknown record type {kind:02X}")
    if not seen_end:
        raise ImageError("HEX has no end-of-file record")
    return image


def ranges(addresses):
    """Sorted addresses as a list of (first, last) runs."""
    runs = []
    for a in sorted(addresses):
        if runs and a == runs[-1][1] + 1:
            runs[-1][1] = a
        else:
            runs.append([a, a])
    return [tuple(r) for r in runs]


@dataclass
class Usage:
    program: int
    boot: int
    ram: int


def usage(elf, part):
    """Bytes of program flash, boot flash and RAM that the image occupies."""
    program_lo, program_hi = physical(part.program_base), physical(part.program_base) + part.program_size
    boot_lo, boot_hi = physical(BOOT_FLASH[0]), physical(BOOT_FLASH[0]) + BOOT_FLASH[1]
    loaded = elf.load_image()
    program = sum(1 for a in loaded if program_lo <= a < program_hi)
    boot = sum(1 for a in loaded if boot_lo <= a < boot_hi)
    ram = sum(s.size for s in elf.sections
              if s.alloc and part.ram_base <= s.addr < part.ram_base + part.ram_size)
    return Usage(program, boot, ram)
