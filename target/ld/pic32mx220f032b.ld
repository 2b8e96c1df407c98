/* PIC32MX220F032B: 32 KB program flash, 8 KB RAM. The exception base is the start of program
 * flash; 0x9D000000-0x9D00017F stays erased and code follows the last interrupt vector. */
MEMORY
{
    vectors (rx)  : ORIGIN = 0x9D000180, LENGTH = 0x600
    program (rx)  : ORIGIN = 0x9D000780, LENGTH = 0x8000 - 0x780
    ram     (rw!x): ORIGIN = 0xA0000000, LENGTH = 0x2000
}
_norvo_ebase = 0x9D000000;
_norvo_stack_top = ORIGIN(ram) + LENGTH(ram);
INCLUDE image.ld
