/* Fills static data from the initialisation records in flash.
 * A record is three words (RAM address, length in bytes, format), then, for any format but 0, the
 * bytes to copy; the next record starts at the following word boundary. Format 0 clears the
 * bytes instead. A zero address ends the list. */

    .set noreorder

    /* Boot flash, beside the start-up code, so that start-up reaches it with a short branch. */
    .section .reset.init_data, "ax", @progbits
    .balign 4
    .globl _norvo_init_data
    .type _norvo_init_data, @function
    .ent _norvo_init_data
/* a0 = first record. Uses a0 and t0-t4 only; returns with jr ra. */
_norvo_init_data:
1:  lw      $t0, 0($a0)           /* RAM address */
    beqz    $t0, 5f
    nop                         /* no read past the terminator: it may be the last flash word */
    lw      $t1, 4($a0)           /* length */
    lw      $t2, 8($a0)           /* format */
    addiu   $a0, $a0, 12
    beqz    $t2, 3f
    addu    $t1, $t0, $t1          /* t1 = end of the RAM range */

2:  beq     $t0, $t1, 4f          /* copy */
    nop
    lbu     $t3, 0($a0)
    addiu   $a0, $a0, 1
    sb      $t3, 0($t0)
    b       2b
    addiu   $t0, $t0, 1

3:  beq     $t0, $t1, 1b          /* clear: no bytes follow the record */
    nop
    sb      $zero, 0($t0)
    b       3b
    addiu   $t0, $t0, 1

4:  addiu   $a0, $a0, 3           /* skip to the next word boundary */
    li      $t4, -4
    b       1b
    and     $a0, $a0, $t4

5:  jr      $ra
    nop
    .end _norvo_init_data
    .size _norvo_init_data, . - _norvo_init_data
