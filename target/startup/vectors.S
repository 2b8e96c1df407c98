/* General-exception and interrupt vectors at the exception base, the default handlers and the
 * software reset (program flash, KSEG0). No program enables interrupts or installs a handler:
 * every way in ends in a software reset. */
#include "mips_m4k.h"

    .set noreorder
    .set noat

    /* The section starts at EBase + 0x180: nothing lies between EBase and the general-exception vector. */
    .section .vectors, "ax", @progbits
    .balign 4
    .globl _norvo_general_exception_vector
_norvo_general_exception_vector:
    j       _norvo_general_exception
    nop

    /* 44 interrupt vectors, 32 bytes apart (IntCtl.VS = 1), from EBase + 0x200. */
    .org    0x200 - 0x180
    .globl _norvo_interrupt_vectors
_norvo_interrupt_vectors:
    .rept 44
    .balign 32
    j       _norvo_default_interrupt
    nop
    .endr
    .balign 32

    .text
    .balign 4
    .globl _norvo_general_exception
    .type _norvo_general_exception, @function
    .ent _norvo_general_exception
/* Saves the registers a C function may clobber and calls the default handler with Cause and Status.
 * The frame lies at the top of RAM, not below the interrupted sp: that sp may be what faulted, and a
 * fault inside this handler (EXL = 1) would enter it again for ever instead of resetting. */
_norvo_general_exception:
    move    $k1, $sp
    la      $sp, _norvo_stack_top - 104 /* argument area, 18 registers, hi, lo, sp; 8-byte aligned */
    sw      $k1, 96($sp)                /* the interrupted sp */
    sw      $1, 16($sp)
    sw      $v0, 20($sp)
    sw      $v1, 24($sp)
    sw      $a0, 28($sp)
    sw      $a1, 32($sp)
    sw      $a2, 36($sp)
    sw      $a3, 40($sp)
    sw      $t0, 44($sp)
    sw      $t1, 48($sp)
    sw      $t2, 52($sp)
    sw      $t3, 56($sp)
    sw      $t4, 60($sp)
    sw      $t5, 64($sp)
    sw      $t6, 68($sp)
    sw      $t7, 72($sp)
    sw      $t8, 76($sp)
    sw      $t9, 80($sp)
    sw      $ra, 84($sp)
    mfhi    $k0
    sw      $k0, 88($sp)
    mflo    $k0
    sw      $k0, 92($sp)
    mfc0    $a0, CP0_CAUSE
    jal     _norvo_default_exception
    mfc0    $a1, CP0_STATUS
    /* The default handler does not return; were it to, it would run into the reset below. */
    .end _norvo_general_exception
    .size _norvo_general_exception, . - _norvo_general_exception

    .globl _norvo_default_exception
    .type _norvo_default_exception, @function
    .globl _norvo_default_interrupt
    .type _norvo_default_interrupt, @function
    .globl _norvo_software_reset
    .type _norvo_software_reset, @function
    .ent _norvo_software_reset
/* The default handlers are the software reset itself: a0 = Cause, a1 = Status are not needed.
 * The reset starts with the read of RSWRST after the unlock; should it not, unlock again. */
_norvo_default_exception:
_norvo_default_interrupt:
_norvo_software_reset:
    di
    ehb
    li      $t0, SYSKEY
    li      $t1, SYSKEY_UNLOCK1
    li      $t2, SYSKEY_UNLOCK2
    li      $t3, 1
    li      $t4, RSWRSTSET
    li      $t5, RSWRST
1:  sw      $zero, 0($t0)
    sw      $t1, 0($t0)
    sw      $t2, 0($t0)
    sw      $t3, 0($t4)
    lw      $t6, 0($t5)
    b       1b
    nop
    .end _norvo_software_reset
    .size _norvo_software_reset, . - _norvo_software_reset
    .size _norvo_default_exception, . - _norvo_default_exception
    .size _norvo_default_interrupt, . - _norvo_default_interrupt
