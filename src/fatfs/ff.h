// The FAT file-system module: mount a FAT12/16/32 volume, create and write files with 8.3 names,
// under the names, types and result codes of the generic FAT library's API.
#ifndef FF_H
#define FF_H
#include "ffconf.h"
#include "norvo_types.h"

#if !defined(NORVO_TYPES_FAT_NAMES)
#error "the FAT module needs BYTE, WORD, DWORD and UINT: build with NORVO_TYPES_FAT_NAMES"
#endif

typedef char TCHAR;   // path names are plain 8-bit text in code page 850
typedef DWORD FSIZE_t;  // file sizes and positions (no exFAT, so 32 bits)

// Values of FATFS::fs_type.
#define FS_FAT12 1
#define FS_FAT16 2
#define FS_FAT32 3

// Mode flags of f_open.
#define FA_READ 0x01
#define FA_WRITE 0x02
#define FA_OPEN_EXISTING 0x00
#define FA_CREATE_NEW 0x04
#define FA_CREATE_ALWAYS 0x08

// A mounted volume: its layout and the sector window through which FAT, directory and FSInfo
// sectors are read and written. The caller owns the object; the module only keeps its address.
typedef struct {
    BYTE fs_type;    // 0 (not mounted) or FS_FAT12/16/32
    BYTE n_fats;     // FAT copies that are written (1 or 2)
    BYTE wflag;      // the window holds changes not yet on the disk
    BYTE fsi_flag;   // FAT32 FSInfo state, see the module
    WORD id;         // mount number: files opened under an older mount are refused
    WORD n_rootdir;  // root entries of FAT12/16 (0 on FAT32)
    WORD csize;      // sectors per cluster, a power of two up to 128
    DWORD n_fatent;  // clusters + 2: the number of FAT entries
    DWORD fsize;     // sectors per FAT
    DWORD last_clst; // last cluster allocated: the next search starts after it
    DWORD free_clst; // free clusters as this mount counted them, 0xFFFFFFFF until it has
    DWORD volbase;   // first sector of the volume (its boot sector)
    DWORD volend;    // first sector after the volume
    DWORD fsi_sect;  // FSInfo sector, 0 if none
    DWORD fatbase;   // first sector of the FAT that is read
    DWORD dirbase;   // first root sector (FAT12/16) or root cluster (FAT32)
    DWORD database;  // first sector of cluster 2
    DWORD winsect;   // sector in the window, 0xFFFFFFFF when none
    BYTE win[512];
} FATFS;

// An open file. Bytes are gathered in the file's own sector buffer and written as whole sectors.
typedef struct {
    FATFS* fs;       // volume, 0 when the object is not valid
    WORD id;         // mount number of the volume when the file was opened
    BYTE flag;       // FA_READ, FA_WRITE and the module's modified flag
    BYTE err;        // the first hard error, returned by every later f_write
    DWORD sclust;    // first cluster, 0 for an empty file
    DWORD clust;     // cluster of the current position
    DWORD sect;      // sector in buf, 0 when buf holds none
    FSIZE_t fptr;    // file position
    FSIZE_t fsize;   // file size
    DWORD dir_sect;  // sector and offset of the file's directory entry
    WORD dir_ofs;
    BYTE buf[512];
} FIL;

// Result codes.
typedef enum {
    FR_OK = 0,
    FR_DISK_ERR,             // the disk layer reported an error
    FR_INT_ERR,              // inconsistent volume (a broken cluster chain) or internal check
    FR_NOT_READY,            // the disk did not start
    FR_NO_FILE,              // no such file
    FR_NO_PATH,              // no such directory on the path
    FR_INVALID_NAME,         // not a valid 8.3 path name
    FR_DENIED,               // read-only file, directory, full directory or write to a read-only file
    FR_EXIST,                // FA_CREATE_NEW and the file exists
    FR_INVALID_OBJECT,       // not an open file of the mounted volume
    FR_WRITE_PROTECTED,      // the disk is write protected
    FR_INVALID_DRIVE,        // a drive other than 0
    FR_NOT_ENABLED,          // no work area registered with f_mount
    FR_NO_FILESYSTEM,        // no valid FAT volume
    FR_MKFS_ABORTED,
    FR_TIMEOUT,
    FR_LOCKED,
    FR_NOT_ENOUGH_CORE,
    FR_TOO_MANY_OPEN_FILES,
    FR_INVALID_PARAMETER     // a mode or pointer the function does not take
} FRESULT;

// C linkage, so that callers build unchanged against the C original as well.
#ifdef __cplusplus
extern "C" {
#endif
// Registers fs as the work area of drive 0 (null unregisters); opt 1 mounts at once.
FRESULT f_mount(FATFS* fs, const TCHAR* path, BYTE opt);
FRESULT f_open(FIL* fp, const TCHAR* path, BYTE mode);
// Writes at the file position; a full volume gives FR_OK with *bw < btw.
FRESULT f_write(FIL* fp, const void* buff, UINT btw, UINT* bw);
// Writes the buffered data, the FAT and the directory entry, then flushes the disk.
FRESULT f_sync(FIL* fp);
// f_sync, then the object is no longer valid (it stays valid when the sync fails).
FRESULT f_close(FIL* fp);

// Time stamp source of the disk layer: year-1980 in bits 31-25, month, day, hour, minute and
// seconds/2 in bits 4-0.
DWORD get_fattime(void);
#ifdef __cplusplus
}
#endif

#endif
