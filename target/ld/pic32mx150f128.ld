/* PIC32MX150F128B and PIC32MX150F128D: 128 KB program flash, 32 KB RAM. The exception base sits
 * in the last 4 KB of program flash; code and constants lie below it. */
MEMORY
{
    program (rx)  : ORIGIN = 0x9D000000, LENGTH = 0x1F000
    vectors (rx)  : ORIGIN = 0x9D01F180, LENGTH = 0x600
    ram     (rw!x): ORIGIN = 0xA0000000, LENGTH = 0x8000
}
_norvo_ebase = 0x9D01F000;
_norvo_stack_top = ORIGIN(ram) + LENGTH(ram);
INCLUDE image.ld
