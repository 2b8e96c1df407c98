// The SD card on SPI1: its board pins and the card's SPI-mode link (select, commands, data
// blocks), and on top of them the disk layer beneath the FAT module with its time stamps.
//
// Wiring, fixed here: chip select RC2 (low = selected), card detect RC5 (low = card present),
// activity LED RA10 (high = lit; the program makes it an output), SPI1's data input on RA8,
// which needs its pull-up so that a missing card reads as 0xFF. SPI1 runs in mode 3, at divisor
// 199 while a card starts (at most 400 kHz) and at divisor 9 afterwards.
#ifndef MEMORY_RAW_H
#define MEMORY_RAW_H
#include "diskio.h"
#include "norvo_pin.h"
#include "norvo_types.h"

inline constexpr norvo_pin MEMORY_RAW_card_select_pin = {norvo_port_C, 2},
                           MEMORY_RAW_card_detect_pin = {norvo_port_C, 5},
                           MEMORY_RAW_activity_LED_pin = {norvo_port_A, 10};

// Card types in CardType and in the answer to MMC_GET_TYPE.
#define CT_MMC 0x01    // MMC version 3, byte addresses
#define CT_SD1 0x02    // SD version 1, byte addresses
#define CT_SD2 0x04    // SD version 2
#define CT_SDC 0x06    // any SD card
#define CT_BLOCK 0x08  // block addresses (SD version 2 high capacity)

// Time-out counters of the waits, in milliseconds of the core timer, which the waits count down
// themselves while they poll (there are no interrupts).
extern volatile UINT Timer1;  // card start-up: 1000; a data token: 100
extern volatile UINT Timer2;  // a ready card: 500
// Disk status: STA_NOINIT until a card has been started, and again after deactivate_memory.
extern volatile DSTATUS Stat;
// The card type of the last start-up (CT_ flags), 0 when none was recognised.
extern UINT CardType;

// ---- The link ----------------------------------------------------------------------------
void activate_memory(void);    // pins, 100 ms, then SPI1 on as master in mode 3 at divisor 199
void deactivate_memory(void);  // one select and deselect, SPI1 off, Stat gets STA_NOINIT
__u_int8 is_memory_inserted(void);  // 1: RC5 low, and still low 10 ms later; 0 otherwise
void blink_memory_LED(__u_int8 time_ON);  // RA10 lit for time_ON ms
int memory_CS_enabled(void);   // select; 1 when the card is then ready, else deselected and 0
void memory_CS_disabled(void); // deselect, then eight clocks
BYTE wait_memory_ready(void);  // 0xFF: ready; otherwise the last byte before 500 ms ran out
// One command frame (cmd | 0x80: an application command, sent after CMD55). Returns R1, 0xFF
// when the card could not be selected, a byte with bit 7 set when it did not answer. The card
// stays selected.
BYTE send_cmd(BYTE cmd, DWORD arg);
int xmit_datablock(const BYTE* buff, BYTE token);  // 512 bytes (none for the stop token); 1 accepted
int rcvr_datablock(BYTE* buff, UINT btr);          // one data block of btr bytes; 1 received

// ---- The disk layer (declared in diskio.h) ----------------------------------------------------
// disk_initialize, disk_status, disk_read, disk_write, disk_ioctl for drive 0. Sectors beyond
// the 4 GiB a byte-addressed card can address give RES_PARERR, as a bad sector number. CTRL_SYNC
// asks the card for its status (CMD13): RES_OK only when the card is there, has finished its
// writes and reports no error.

// The FAT date-time word from the real-time clock: years since 1980 in bits 31-25, month,
// day, hours, minutes and seconds / 2 in bits 4-0. The fields come from one and the same second;
// when the clock cannot be read or holds no valid time, the word is 1 January 1980 00:00:00.
#ifdef __cplusplus
extern "C" {
#endif
DWORD get_fattime(void);
#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
// The arithmetic of the control requests and the time stamp, apart from the bus traffic.
namespace memory_raw {
DWORD sector_count(const BYTE csd[16]);                       // from the CSD register
DWORD erase_block_sectors(UINT card_type, const BYTE csd[16]);  // SD version 1 and MMC, from the CSD
DWORD erase_block_sectors_sd2(const BYTE sd_status[16]);      // SD version 2, from the SD status
inline constexpr DWORD NO_TIME = 0x00210000;                  // 1 January 1980 00:00:00
// The word of packed-BCD clock fields, or NO_TIME when a field is not valid BCD in its range.
DWORD fat_time(BYTE years, BYTE months, BYTE days, BYTE hours, BYTE minutes, BYTE seconds);
}  // namespace memory_raw
#endif

#endif
