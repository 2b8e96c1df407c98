/* Reset entry at 0xBFC00000 and the bootstrap exception vector at 0xBFC00380 (boot flash, KSEG1).
 * Per-processor values (stack top, exception base, static data) come from the linker script. */
#include "mips_m4k.h"

    .set noreorder
    .set noat

    .section .reset, "ax", @progbits
    .balign 4
    .globl _reset
    .type _reset, @function
    .ent _reset
_reset:
    /* A non-maskable interrupt enters here too, with Status.NMI set: return to the interrupted
     * code (ERL is set, so eret goes to ErrorEPC) without touching anything else. */
    mfc0    $k0, CP0_STATUS
    ext     $k1, $k0, STATUS_NMI_BIT, 1
    beqz    $k1, 1f
    nop
    ins     $k0, $zero, STATUS_BEV_BIT, 1
    mtc0    $k0, CP0_STATUS
    ehb
    eret

1:  la      $sp, _norvo_stack_top
    la      $gp, _gp

    /* Uninitialised statics: the linker keeps .bss word-aligned at both ends. */
    la      $t0, _norvo_bss_start
    la      $t1, _norvo_bss_end
2:  beq     $t0, $t1, 3f
    nop
    sw      $zero, 0($t0)
    b       2b
    addiu   $t0, $t0, 4

    /* Initialised statics from the records that the linker script lays out in flash. */
3:  la      $a0, _norvo_init_records
    bal     _norvo_init_data
    nop

    /* Core timer: Count from zero, no compare match for a full period. */
    mtc0    $zero, CP0_COUNT
    li      $t0, 0xFFFFFFFF
    mtc0    $t0, CP0_COMPARE

    /* EBase may only be written while exceptions use the boot vectors (BEV = 1). */
    mfc0    $t0, CP0_STATUS
    li      $t1, 1 << STATUS_BEV_BIT
    or      $t0, $t0, $t1
    mtc0    $t0, CP0_STATUS
    ehb
    la      $t0, _norvo_ebase
    mtc0    $t0, CP0_EBASE
    li      $t0, INTCTL_VS_32
    mtc0    $t0, CP0_INTCTL
    li      $t0, CAUSE_IV
    mtc0    $t0, CP0_CAUSE

    /* Status from scratch: kernel mode, IE = EXL = ERL = 0, IPL 0; keep SR and NMI so that main
     * can tell how the chip came out of reset; CEE as Config.UDI; BEV still set. */
    mfc0    $t0, CP0_STATUS
    li      $t1, (1 << STATUS_SR_BIT) | (1 << STATUS_NMI_BIT) | (1 << STATUS_BEV_BIT)
    and     $t0, $t0, $t1
    mfc0    $t2, CP0_CONFIG
    ext     $t2, $t2, CONFIG_UDI_BIT, 1
    ins     $t0, $t2, STATUS_CEE_BIT, 1
    mtc0    $t0, CP0_STATUS
    ehb
    ins     $t0, $zero, STATUS_BEV_BIT, 1
    mtc0    $t0, CP0_STATUS
    ehb

    /* main lies in program flash, another 256 MB region than boot flash: jump by register. */
    move    $a0, $zero
    move    $a1, $zero
    la      $t0, main
    jalr    $t0
    nop
4:  b       4b
    nop
    .end _reset
    .size _reset, . - _reset

    /* Any exception while BEV = 1 (that is, during start-up) resets the chip. */
    .section .bev_exception, "ax", @progbits
    .balign 4
    .globl _norvo_bootstrap_exception
    .type _norvo_bootstrap_exception, @function
    .ent _norvo_bootstrap_exception
_norvo_bootstrap_exception:
    la      $k0, _norvo_software_reset
    jr      $k0
    nop
    .end _norvo_bootstrap_exception
    .size _norvo_bootstrap_exception, . - _norvo_bootstrap_exception
