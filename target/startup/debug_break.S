/* Debugger break for debug images: a software debug breakpoint, then return. Nothing calls it;
 * the linker keeps it so that a debugger can. */

    .set noreorder

    .section .text.norvo_debug_break, "ax", @progbits
    .balign 4
    .globl _norvo_debug_break
    .type _norvo_debug_break, @function
    .ent _norvo_debug_break
_norvo_debug_break:
    sdbbp
    jr      $ra
    nop
    .end _norvo_debug_break
    .size _norvo_debug_break, . - _norvo_debug_break
