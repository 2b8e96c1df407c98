/* CP0 registers and bits of the M4K core, and the system registers that the start-up and the reset use. */
#ifndef NORVO_TARGET_MIPS_M4K_H
#define NORVO_TARGET_MIPS_M4K_H

/* CP0 registers as "register, select" operands of mfc0/mtc0. */
#define CP0_COUNT    $9, 0
#define CP0_COMPARE  $11, 0
#define CP0_STATUS   $12, 0
#define CP0_INTCTL   $12, 1
#define CP0_CAUSE    $13, 0
#define CP0_EBASE    $15, 1
#define CP0_CONFIG   $16, 0
#define CP0_DEPC     $24, 0

/* Status bit positions. */
#define STATUS_CEE_BIT  17 /* CorExtend enable */
#define STATUS_NMI_BIT  19 /* entry at the reset vector was a non-maskable interrupt */
#define STATUS_SR_BIT   20 /* entry was a soft reset */
#define STATUS_BEV_BIT  22 /* exceptions use the boot-flash vectors */

#define CONFIG_UDI_BIT  22 /* the core has user-defined (CorExtend) instructions */

#define INTCTL_VS_32    (1 << 5)    /* vector spacing 32 bytes */
#define CAUSE_IV        0x00800000  /* interrupts use the special interrupt vectors */

/* System unlock and software reset (KSEG1 addresses of the SFRs). */
#define SYSKEY          0xBF80F230
#define SYSKEY_UNLOCK1  0xAA996655
#define SYSKEY_UNLOCK2  0x556699AA
#define RSWRST          0xBF80F610
#define RSWRSTSET       0xBF80F618

#endif
