/* Debug-exception handler at 0xBFC00480, production images only (a debug image leaves this place
 * to the debugger's executive): leave debug mode into the software reset. */
#include "mips_m4k.h"

    .set noreorder
    .set noat

    .section .ejtag_debug_exception, "ax", @progbits
    .balign 4
    .globl _norvo_debug_exception
    .type _norvo_debug_exception, @function
    .ent _norvo_debug_exception
_norvo_debug_exception:
    la      $k0, _norvo_software_reset
    mtc0    $k0, CP0_DEPC
    ehb
    deret
    nop
    .end _norvo_debug_exception
    .size _norvo_debug_exception, . - _norvo_debug_exception
