/* Sections of every image. A processor's script defines the regions vectors, program and ram and
 * the symbols _norvo_ebase and _norvo_stack_top, then includes this file. Addresses are virtual
 * (program flash through KSEG0, boot flash through KSEG1); load addresses are the physical ones
 * (address & 0x1FFFFFFF), so that the Intel HEX carries what the programmer writes. */

OUTPUT_FORMAT("elf32-tradlittlemips")
OUTPUT_ARCH(mips)
ENTRY(_reset)

/* Boot flash, 3 KB: reset code below the bootstrap vector, the debug vector, the configuration
 * words in the last 16 bytes. */
MEMORY
{
    boot_reset  (rx) : ORIGIN = 0xBFC00000, LENGTH = 0x380
    boot_bev    (rx) : ORIGIN = 0xBFC00380, LENGTH = 0x100
    boot_debug  (rx) : ORIGIN = 0xBFC00480, LENGTH = 0x770
    boot_config (r)  : ORIGIN = 0xBFC00BF0, LENGTH = 0x10
}

/* A debug image gives the first 512 bytes of RAM to the debugger's executive (see debug.ld). */
_norvo_data_start = ORIGIN(ram) + (DEFINED(_norvo_debugger_ram) ? _norvo_debugger_ram : 0);

/* Left free for the stack above the static data. */
_norvo_min_stack = 1024;

SECTIONS
{
    .reset ORIGIN(boot_reset) : AT(ORIGIN(boot_reset) & 0x1FFFFFFF)
    {
        KEEP(*(.reset))
        KEEP(*(.reset.*))
    } > boot_reset

    .bev_exception ORIGIN(boot_bev) : AT(ORIGIN(boot_bev) & 0x1FFFFFFF)
    {
        KEEP(*(.bev_exception))
    } > boot_bev

    .ejtag_debug_exception ORIGIN(boot_debug) : AT(ORIGIN(boot_debug) & 0x1FFFFFFF)
    {
        KEEP(*(.ejtag_debug_exception))
    } > boot_debug

    .config_words ORIGIN(boot_config) : AT(ORIGIN(boot_config) & 0x1FFFFFFF)
    {
        KEEP(*(.config_words))
    } > boot_config

    .vectors ORIGIN(vectors) : AT(ORIGIN(vectors) & 0x1FFFFFFF)
    {
        KEEP(*(.vectors))
    } > vectors

    .text ORIGIN(program) : AT(ORIGIN(program) & 0x1FFFFFFF)
    {
        *(.text.unlikely .text.unlikely.*)
        *(.text.startup .text.startup.*)
        KEEP(*(.text.norvo_debug_break))
        *(.text .text.*)
        /* Constants of 8-byte alignment (double precision) follow: padded here, the hole before
         * them belongs to .text and is programmed like the rest. */
        . = ALIGN(8);
    } > program

    /* C++ statics must be constant-initialised: start-up runs no constructors. */
    .init_array : AT(ADDR(.init_array) & 0x1FFFFFFF)
    {
        KEEP(*(.preinit_array .init_array .init_array.* .ctors .ctors.*))
        KEEP(*(.fini_array .fini_array.* .dtors .dtors.*))
    } > program

    /* Constants, then the initialisation records for the start-up: one record copies the image
     * of .data, which follows it in flash; a zero word ends the list. */
    .rodata : AT(ADDR(.rodata) & 0x1FFFFFFF)
    {
        *(.rodata .rodata.* .data.rel.ro .data.rel.ro.*)
        . = ALIGN(4);
        _norvo_init_records = .;
        LONG(ADDR(.data))
        LONG(SIZEOF(.data))
        LONG(1)
        _norvo_data_image = .;
    } > program

    .data _norvo_data_start : AT(_norvo_data_image & 0x1FFFFFFF)
    {
        *(.data .data.* .sdata .sdata.*)
        . = ALIGN(4);
    } > ram

    .init_records_end _norvo_data_image + SIZEOF(.data) : AT((_norvo_data_image + SIZEOF(.data)) & 0x1FFFFFFF)
    {
        LONG(0)
        _norvo_program_end = .;
    } > program

    /* Right after .data, also when .data is empty: the RAM region's own pointer would then still
     * be at its origin, inside a debug image's reserved RAM. */
    .bss ALIGN(ADDR(.data) + SIZEOF(.data), 4) (NOLOAD) :
    {
        _norvo_bss_start = .;
        *(.bss .bss.* .sbss .sbss.* .scommon COMMON)
        . = ALIGN(4);
        _norvo_bss_end = .;
    } > ram
    _end = .;

    /* No small-data accesses are compiled (-G0); gp still gets the conventional value. */
    _gp = ADDR(.data) + 0x7FF0;

    /* Information only: the ABI record (soft float), the image's name and processor and the
     * attributes stay in the file without taking flash. */
    .MIPS.abiflags 0 (INFO) : { *(.MIPS.abiflags) }
    .note.norvo.image 0 (INFO) : { KEEP(*(.note.norvo.image)) }
    .gnu.attributes 0 : { KEEP(*(.gnu.attributes)) }
    .comment 0 : { *(.comment) }
    .debug_info 0 : { *(.debug_info .gnu.linkonce.wi.*) }
    .debug_abbrev 0 : { *(.debug_abbrev) }
    .debug_line 0 : { *(.debug_line .debug_line.* .debug_line_end) }
    .debug_line_str 0 : { *(.debug_line_str) }
    .debug_str 0 : { *(.debug_str) }
    .debug_str_offsets 0 : { *(.debug_str_offsets) }
    .debug_addr 0 : { *(.debug_addr) }
    .debug_aranges 0 : { *(.debug_aranges) }
    .debug_ranges 0 : { *(.debug_ranges) }
    .debug_rnglists 0 : { *(.debug_rnglists) }
    .debug_loc 0 : { *(.debug_loc) }
    .debug_loclists 0 : { *(.debug_loclists) }
    .debug_frame 0 : { *(.debug_frame) }
    .debug_macro 0 : { *(.debug_macro) }

    /DISCARD/ :
    {
        *(.reginfo .pdr .mdebug.* .note.GNU-stack .note.gnu.build-id)
    }

    ASSERT(_norvo_program_end <= ORIGIN(program) + LENGTH(program),
           "code and constants run into the vector area or past the end of program flash")
    ASSERT(_end <= _norvo_stack_top - _norvo_min_stack,
           "static data leave less than 1024 bytes of RAM for the stack")
    ASSERT(ADDR(.data) >= _norvo_data_start && ADDR(.bss) >= _norvo_data_start,
           "static data placed in the first 512 bytes of RAM, which a debug image leaves to the debugger")
    ASSERT(SIZEOF(.init_array) == 0,
           "a static needs dynamic initialisation (constructor or destructor), but start-up runs none")
    ASSERT(SIZEOF(.config_words) == 16, "an image carries exactly one set of configuration words")
    ASSERT(SIZEOF(.vectors) == 0x600, "vectors missing: the general exception and 44 interrupt vectors")
    ASSERT(DEFINED(_norvo_debugger_ram) ? SIZEOF(.ejtag_debug_exception) == 0 : SIZEOF(.ejtag_debug_exception) > 0,
           "a production image has the debug-exception handler, a debug image does not")
    ASSERT(DEFINED(_norvo_debugger_ram) == DEFINED(_norvo_debug_break),
           "the debugger-break routine belongs in debug images, and only there")
}
