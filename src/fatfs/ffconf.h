// Configuration of the FAT file-system module, under the option names of the generic FAT
// library. The module implements exactly this configuration and refuses to build with another.
#ifndef FFCONF_H
#define FFCONF_H

#define FF_FS_READONLY 0     // read-write: f_write, f_sync and time stamps from get_fattime
#define FF_FS_MINIMIZE 3     // only f_mount, f_open, f_write, f_sync and f_close
#define FF_USE_LFN 0         // 8.3 names only; long-name entries on the volume are left alone
#define FF_CODE_PAGE 850     // names are upper-cased with code page 850
#define FF_FS_RPATH 1        // relative paths: "." and ".." are path segments
#define FF_VOLUMES 1         // one volume, drive 0
#define FF_STR_VOLUME_ID 0   // drives are named by their number ("0:")
#define FF_MULTI_PARTITION 0 // the volume is the first FAT partition (or the whole disk)
#define FF_MIN_SS 512        // sectors are always 512 bytes
#define FF_MAX_SS 512
#define FF_FS_EXFAT 0        // FAT12, FAT16 and FAT32 only
#define FF_FS_NORTC 0        // time stamps come from get_fattime
#define FF_FS_NOFSINFO 0     // FAT32's FSInfo: next-free hint used; free count written only once counted
#define FF_FS_LOCK 0         // no file locking
#define FF_FS_REENTRANT 0    // one thread
#define FF_FS_TINY 0         // each file has its own sector buffer

#endif
