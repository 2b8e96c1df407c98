// The disk interface beneath the FAT file-system library: one drive (number 0) of 512-byte
// sectors, with the status flags and result codes the library expects.
#ifndef DISKIO_H
#define DISKIO_H
#include "norvo_types.h"

#if !defined(NORVO_TYPES_FAT_NAMES)
#error "the disk layer needs BYTE, WORD, DWORD and UINT: build with NORVO_TYPES_FAT_NAMES"
#endif

// Disk status flags.
typedef BYTE DSTATUS;
#define STA_NOINIT 0x01   // not initialised
#define STA_PROTECT 0x04  // write protected

// Result of disk_read, disk_write and disk_ioctl.
typedef enum {
    RES_OK = 0,      // done
    RES_ERROR = 1,   // the card refused or did not answer
    RES_WRPRT = 2,   // write protected
    RES_NOTRDY = 3,  // the card has not been started
    RES_PARERR = 4   // bad drive number, zero count or unsupported control code
} DRESULT;

// Control codes of disk_ioctl.
#define CTRL_SYNC 0          // finish any internal write
#define GET_SECTOR_COUNT 1   // DWORD: sectors on the card
#define GET_SECTOR_SIZE 2    // WORD: bytes per sector (512)
#define GET_BLOCK_SIZE 3     // DWORD: erase block size in sectors
#define MMC_GET_TYPE 10      // BYTE: card type flags
#define MMC_GET_CSD 11       // 16 bytes: CSD register
#define MMC_GET_CID 12       // 16 bytes: CID register
#define MMC_GET_OCR 13       // 4 bytes: OCR register
#define MMC_GET_SDSTAT 14    // 64 bytes: SD status

// C linkage, so that the FAT library can be the C original as well as ours.
#ifdef __cplusplus
extern "C" {
#endif
DSTATUS disk_initialize(BYTE drv);
DSTATUS disk_status(BYTE drv);
DRESULT disk_read(BYTE pdrv, BYTE* buff, DWORD sector, UINT count);
DRESULT disk_write(BYTE pdrv, const BYTE* buff, DWORD sector, UINT count);
DRESULT disk_ioctl(BYTE drv, BYTE ctrl, void* buff);
#ifdef __cplusplus
}
#endif

#endif
