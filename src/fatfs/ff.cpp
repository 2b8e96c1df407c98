// The FAT file-system module: FAT12/16/32 volumes with or without a partition table, 8.3 names,
// files created and written through a sector buffer of their own.
//
// Power-fail order: a new directory entry is written as soon as the file is created; file data
// and the FAT reach the disk before the entry is updated; an entry is emptied before its old
// chain is freed; a directory cluster is zeroed before it is linked. An interruption therefore
// leaves lost clusters or a file shorter than its data, never a cross-link or a broken entry.
//
// Every structure read from the disk is checked before it is used, and every walk along a
// cluster chain or a directory is bounded by the size of the volume, so a damaged or hostile
// volume gives a result code, never a hang or a write outside the volume.
#include "ff.h"

#include "diskio.h"

#if FF_FS_READONLY != 0 || FF_USE_LFN != 0 || FF_CODE_PAGE != 850 || FF_VOLUMES != 1 || FF_MIN_SS != 512 || \
    FF_MAX_SS != 512 || FF_FS_EXFAT != 0 || FF_FS_NORTC != 0 || FF_FS_TINY != 0 || FF_MULTI_PARTITION != 0 ||  \
    FF_STR_VOLUME_ID != 0 || FF_FS_NOFSINFO != 0
#error "this FAT module implements only the configuration that ffconf.h gives"
#endif

namespace fatfs {

constexpr UINT SECTOR = 512;
constexpr UINT ENTRY = 32;                     // bytes of a directory entry
constexpr UINT ENTRIES_PER_SECTOR = SECTOR / ENTRY;
constexpr DWORD NO_SECTOR = 0xFFFFFFFF;        // FATFS::winsect when the window holds nothing
constexpr DWORD UNKNOWN = 0xFFFFFFFF;          // free count or next-free hint not known
constexpr DWORD END_OF_CHAIN = 0x0FFFFFFF;     // what get_fat gives for any end-of-chain mark
constexpr DWORD MAX_DIR_ENTRIES = 65536;       // a directory is at most 2 MiB of entries
constexpr DWORD MAX_FAT32_CLUSTERS = 0x0FFFFFF5;

// Directory entry fields (byte offsets).
constexpr UINT DIR_ATTR = 11, DIR_CRT_TENTHS = 13, DIR_CRT_TIME = 14, DIR_CRT_DATE = 16, DIR_ACC_DATE = 18,
               DIR_CLUS_HI = 20, DIR_WRT_TIME = 22, DIR_WRT_DATE = 24, DIR_CLUS_LO = 26, DIR_SIZE = 28;
constexpr BYTE ENTRY_END = 0x00, ENTRY_FREE = 0xE5, ENTRY_KANJI_E5 = 0x05;
constexpr BYTE AM_RDO = 0x01, AM_VOL = 0x08, AM_DIR = 0x10, AM_ARC = 0x20;  // long-name parts carry AM_VOL too

// FIL::flag bits beside FA_READ and FA_WRITE.
constexpr BYTE FA_MODIFIED = 0x40;  // the entry must be updated at the next sync
constexpr BYTE FA_DIRTY = 0x80;     // buf holds data not yet on the disk

// FATFS::fsi_flag bits (FAT32).
constexpr BYTE FSI_DISK_COUNTED = 0x01;  // the FSInfo on the disk holds a free count
constexpr BYTE FSI_DIRTY = 0x02;         // the FSInfo must be written at the next sync

// Upper case of the code page 850 characters 0x80-0xFF (a character whose upper case is not in
// the code page, or is two characters, stays as it is).
constexpr BYTE CP850_UPPER[128] = {
    0x80, 0x9A, 0x90, 0xB6, 0x8E, 0xB7, 0x8F, 0x80, 0xD2, 0xD3, 0xD4, 0xD8, 0xD7, 0xDE, 0x8E, 0x8F,
    0x90, 0x92, 0x92, 0xE2, 0x99, 0xE3, 0xEA, 0xEB, 0x98, 0x99, 0x9A, 0x9D, 0x9C, 0x9D, 0x9E, 0x9F,
    0xB5, 0xD6, 0xE0, 0xE9, 0xA5, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF,
    0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7, 0xB8, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF,
    0xC0, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC7, 0xC7, 0xC8, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xCF,
    0xD1, 0xD1, 0xD2, 0xD3, 0xD4, 0x49, 0xD6, 0xD7, 0xD8, 0xD9, 0xDA, 0xDB, 0xDC, 0xDD, 0xDE, 0xDF,
    0xE0, 0xE1, 0xE2, 0xE3, 0xE5, 0xE5, 0xE6, 0xE8, 0xE8, 0xE9, 0xEA, 0xEB, 0xED, 0xED, 0xEE, 0xEF,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE, 0xFF,
};

// The work area registered for drive 0, and the number of the last mount.
static FATFS* volume;
static WORD mount_count;

// A position in a directory: the fixed root of FAT12/16 (clust 0) or a cluster chain.
struct DirPos {
    DWORD sclust;  // first cluster as the path named it (0: the root)
    DWORD clust;
    DWORD sect;
    DWORD index;   // entry number from the start of the directory
};

static WORD ld_word(const BYTE* p) { return static_cast<WORD>(p[0] | p[1] << 8); }
static DWORD ld_dword(const BYTE* p) {
    return static_cast<DWORD>(p[0]) | static_cast<DWORD>(p[1]) << 8 | static_cast<DWORD>(p[2]) << 16 |
           static_cast<DWORD>(p[3]) << 24;
}
static void st_word(BYTE* p, DWORD v) {
    p[0] = static_cast<BYTE>(v);
    p[1] = static_cast<BYTE>(v >> 8);
}
static void st_dword(BYTE* p, DWORD v) {
    st_word(p, v);
    st_word(p + 2, v >> 16);
}
static void fill_bytes(BYTE* p, BYTE v, UINT n) {
    while (n--) *p++ = v;
}

static bool is_cluster(const FATFS* fs, DWORD clst) { return clst >= 2 && clst < fs->n_fatent; }
static DWORD clust2sect(const FATFS* fs, DWORD clst) { return fs->database + (clst - 2) * fs->csize; }

// --- sectors and the window -------------------------------------------------------------------

// The one place where the module writes: inside the volume, never its boot sector.
static FRESULT write_sector(const FATFS* fs, const BYTE* buf, DWORD sect) {
    if (sect <= fs->volbase || sect >= fs->volend) return FR_INT_ERR;
    return disk_write(0, buf, sect, 1) == RES_OK ? FR_OK : FR_DISK_ERR;
}

// Writes the window if it has changes; a FAT sector goes to every FAT copy.
static FRESULT sync_window(FATFS* fs) {
    if (!fs->wflag) return FR_OK;
    FRESULT res = write_sector(fs, fs->win, fs->winsect);
    if (fs->winsect - fs->fatbase < fs->fsize) {
        for (BYTE copy = 1; copy < fs->n_fats && res == FR_OK; copy++) {
            res = write_sector(fs, fs->win, fs->winsect + copy * fs->fsize);
        }
    }
    if (res == FR_OK) fs->wflag = 0;
    return res;
}

static FRESULT move_window(FATFS* fs, DWORD sect) {
    if (sect == fs->winsect) return FR_OK;
    FRESULT res = sync_window(fs);
    if (res != FR_OK) return res;
    if (disk_read(0, fs->win, sect, 1) != RES_OK) {
        fs->winsect = NO_SECTOR;
        return FR_DISK_ERR;
    }
    fs->winsect = sect;
    return FR_OK;
}

// The window's byte at a byte offset into the FAT, loading its sector.
static FRESULT fat_byte(FATFS* fs, DWORD ofs, BYTE** p) {
    FRESULT res = move_window(fs, fs->fatbase + ofs / SECTOR);
    *p = fs->win + ofs % SECTOR;
    return res;
}

// --- the FAT ----------------------------------------------------------------------------------

// FAT entry of clst: 0 (free), a link, END_OF_CHAIN, or any other value as found (reserved, bad or
// outside the volume), which callers refuse with is_cluster.
static FRESULT get_fat(FATFS* fs, DWORD clst, DWORD* value) {
    if (!is_cluster(fs, clst)) return FR_INT_ERR;
    BYTE* p;
    FRESULT res;
    DWORD v;
    if (fs->fs_type == FS_FAT12) {
        // 12-bit entries: entry n starts at byte n + n/2 and may straddle two sectors.
        DWORD ofs = clst + clst / 2;
        if ((res = fat_byte(fs, ofs, &p)) != FR_OK) return res;
        v = *p;
        if ((res = fat_byte(fs, ofs + 1, &p)) != FR_OK) return res;
        v |= static_cast<DWORD>(*p) << 8;
        v = (clst & 1) ? v >> 4 : v & 0xFFF;
        if (v >= 0xFF8) v = END_OF_CHAIN;
    } else if (fs->fs_type == FS_FAT16) {
        if ((res = fat_byte(fs, clst * 2, &p)) != FR_OK) return res;
        v = ld_word(p);
        if (v >= 0xFFF8) v = END_OF_CHAIN;
    } else {
        if ((res = fat_byte(fs, clst * 4, &p)) != FR_OK) return res;
        v = ld_dword(p) & 0x0FFFFFFF;  // the top four bits are reserved
        if (v >= 0x0FFFFFF8) v = END_OF_CHAIN;
    }
    *value = v;
    return FR_OK;
}

// Sets the FAT entry of clst in the window (written at the next sync or window move).
static FRESULT put_fat(FATFS* fs, DWORD clst, DWORD value) {
    if (!is_cluster(fs, clst)) return FR_INT_ERR;
    BYTE* p;
    FRESULT res;
    if (fs->fs_type == FS_FAT12) {
        DWORD ofs = clst + clst / 2;
        if ((res = fat_byte(fs, ofs, &p)) != FR_OK) return res;
        *p = (clst & 1) ? static_cast<BYTE>((*p & 0x0F) | (value << 4 & 0xF0)) : static_cast<BYTE>(value);
        fs->wflag = 1;
        if ((res = fat_byte(fs, ofs + 1, &p)) != FR_OK) return res;
        *p = (clst & 1) ? static_cast<BYTE>(value >> 4) : static_cast<BYTE>((*p & 0xF0) | (value >> 8 & 0x0F));
    } else if (fs->fs_type == FS_FAT16) {
        if ((res = fat_byte(fs, clst * 2, &p)) != FR_OK) return res;
        st_word(p, value);
    } else {
        if ((res = fat_byte(fs, clst * 4, &p)) != FR_OK) return res;
        st_dword(p, (ld_dword(p) & 0xF0000000) | (value & 0x0FFFFFFF));
    }
    fs->wflag = 1;
    return FR_OK;
}

// Before the free count changes, a count on the disk is replaced by "unknown": an interrupted
// write then leaves no wrong count behind. The true count is written at the next sync.
static FRESULT fsinfo_will_change(FATFS* fs) {
    if (!fs->fsi_sect) return FR_OK;
    if (fs->fsi_flag & FSI_DISK_COUNTED) {
        FRESULT res = move_window(fs, fs->fsi_sect);
        if (res != FR_OK) return res;
        st_dword(fs->win + 488, UNKNOWN);
        fs->wflag = 1;
        if ((res = sync_window(fs)) != FR_OK) return res;
        fs->fsi_flag &= static_cast<BYTE>(~FSI_DISK_COUNTED);
    }
    fs->fsi_flag |= FSI_DIRTY;
    return FR_OK;
}

// Writes the window, then a changed FSInfo with the free count and the next-free hint.
static FRESULT sync_fat(FATFS* fs) {
    FRESULT res = sync_window(fs);
    if (res != FR_OK || !(fs->fsi_flag & FSI_DIRTY)) return res;
    if ((res = move_window(fs, fs->fsi_sect)) != FR_OK) return res;
    st_dword(fs->win + 488, fs->free_clst);
    st_dword(fs->win + 492, fs->last_clst);
    fs->wflag = 1;
    if ((res = sync_window(fs)) != FR_OK) return res;
    fs->fsi_flag = fs->free_clst != UNKNOWN ? FSI_DISK_COUNTED : 0;
    return FR_OK;
}

// Allocates a free cluster, marks it as the end of a chain and links it after prev (0: a new
// chain). *clst is 0 when the volume is full.
static FRESULT create_chain(FATFS* fs, DWORD prev, DWORD* clst) {
    *clst = 0;
    if (fs->free_clst == 0) return FR_OK;
    // Searching on from the previous cluster keeps a file contiguous.
    DWORD ncl = is_cluster(fs, prev) ? prev : is_cluster(fs, fs->last_clst) ? fs->last_clst : 1;
    DWORD value = 1;
    for (DWORD n = 2; n < fs->n_fatent && value != 0; n++) {
        if (++ncl >= fs->n_fatent) ncl = 2;
        // A FAT12 entry that straddles two FAT sectors is never taken: an update of it reaches
        // the disk in two writes, and half of one could be read as a link into another file.
        if (fs->fs_type == FS_FAT12 && (ncl + ncl / 2) % SECTOR == SECTOR - 1) continue;
        FRESULT res = get_fat(fs, ncl, &value);
        if (res != FR_OK) return res;
    }
    if (value != 0) {  // the whole FAT is in use: now the count is known
        fs->free_clst = 0;
        if (fs->fsi_sect) fs->fsi_flag |= FSI_DIRTY;
        return FR_OK;
    }
    FRESULT res = fsinfo_will_change(fs);
    // End mark first, then the link: the chain on the disk never leads into a free cluster.
    if (res == FR_OK) res = put_fat(fs, ncl, END_OF_CHAIN);
    if (res == FR_OK && prev) res = put_fat(fs, prev, ncl);
    if (res != FR_OK) return res;
    fs->last_clst = ncl;
    if (fs->free_clst != UNKNOWN) fs->free_clst--;
    *clst = ncl;
    return FR_OK;
}

// Walks the chain from clst to its end, freeing it when asked. A link out of the volume, a free
// entry inside the chain, or more links than the volume has clusters (a loop) is FR_INT_ERR;
// clusters freed up to there stay free.
static FRESULT walk_chain(FATFS* fs, DWORD clst, bool free_it) {
    FRESULT res = free_it ? fsinfo_will_change(fs) : FR_OK;
    for (DWORD n = 2; n < fs->n_fatent && res == FR_OK; n++) {
        DWORD next;
        if ((res = get_fat(fs, clst, &next)) != FR_OK) break;
        if (free_it) {
            if ((res = put_fat(fs, clst, 0)) != FR_OK) break;
            if (fs->free_clst != UNKNOWN) fs->free_clst++;
        }
        if (next == END_OF_CHAIN) return FR_OK;
        if (!is_cluster(fs, next)) break;
        clst = next;
    }
    return res != FR_OK ? res : FR_INT_ERR;
}

// The cluster after clst in a file, or a new one linked on at the end of the chain.
static FRESULT next_or_new_cluster(FATFS* fs, DWORD clst, DWORD* next) {
    FRESULT res = get_fat(fs, clst, next);
    if (res != FR_OK) return res;
    if (*next == END_OF_CHAIN) return create_chain(fs, clst, next);
    return is_cluster(fs, *next) ? FR_OK : FR_INT_ERR;
}

// --- the volume ---------------------------------------------------------------------------------

// A FAT boot sector in the window: signature, jump, 512-byte sectors and sane basic counts.
static bool is_boot_sector(const BYTE* b) {
    BYTE csize = b[13];
    return ld_word(b + 510) == 0xAA55 && (b[0] == 0xEB || b[0] == 0xE9) && ld_word(b + 11) == SECTOR &&
           csize != 0 && (csize & (csize - 1)) == 0 && ld_word(b + 14) != 0 && (b[16] == 1 || b[16] == 2) &&
           (ld_word(b + 19) != 0 || ld_dword(b + 32) != 0);
}

// Works out the layout of the volume whose boot sector (at base) is in the window; the volume
// must fit in limit sectors (its partition).
static FRESULT init_layout(FATFS* fs, DWORD base, DWORD limit) {
    const BYTE* b = fs->win;
    DWORD csize = b[13];
    DWORD rsvd = ld_word(b + 14);
    DWORD nfats = b[16];
    DWORD nroot = ld_word(b + 17);
    DWORD total = ld_word(b + 19) ? ld_word(b + 19) : ld_dword(b + 32);
    DWORD fatsz = ld_word(b + 22) ? ld_word(b + 22) : ld_dword(b + 36);
    if (total > limit || fatsz == 0 || rsvd >= total) return FR_NO_FILESYSTEM;
    // Reserved sectors, FATs and the fixed root must leave room for at least one cluster.
    DWORD rest = total - rsvd;
    if (fatsz > rest / nfats) return FR_NO_FILESYSTEM;
    rest -= fatsz * nfats;
    DWORD rootsz = (nroot * ENTRY + SECTOR - 1) / SECTOR;
    if (rootsz >= rest) return FR_NO_FILESYSTEM;
    DWORD clusters = (rest - rootsz) / csize;
    if (clusters == 0 || clusters > MAX_FAT32_CLUSTERS) return FR_NO_FILESYSTEM;

    // The cluster count alone decides the FAT type.
    BYTE type = clusters < 4085 ? FS_FAT12 : clusters < 65525 ? FS_FAT16 : FS_FAT32;
    DWORD entries = clusters + 2;
    DWORD needed = type == FS_FAT12   ? ((entries * 3 + 1) / 2 + SECTOR - 1) / SECTOR
                   : type == FS_FAT16 ? (entries + 255) / 256
                                      : (entries + 127) / 128;
    if (fatsz < needed || (type == FS_FAT32) != (nroot == 0)) return FR_NO_FILESYSTEM;

    fs->csize = static_cast<WORD>(csize);
    fs->n_rootdir = static_cast<WORD>(nroot);
    fs->n_fatent = entries;
    fs->fsize = fatsz;
    fs->volbase = base;
    fs->volend = base + total;
    fs->fatbase = base + rsvd;
    fs->database = fs->fatbase + nfats * fatsz + rootsz;
    fs->dirbase = fs->fatbase + nfats * fatsz;
    fs->n_fats = static_cast<BYTE>(nfats);
    fs->free_clst = UNKNOWN;
    fs->last_clst = UNKNOWN;
    fs->fsi_sect = 0;
    fs->fsi_flag = 0;
    if (type == FS_FAT32) {
        WORD ext_flags = ld_word(b + 40);
        DWORD root = ld_dword(b + 44);
        DWORD fsi = ld_word(b + 48);
        if (ld_word(b + 42) != 0 || root < 2 || root >= entries) return FR_NO_FILESYSTEM;
        fs->dirbase = root;
        if (ext_flags & 0x80) {  // mirroring off: only the active FAT is used
            DWORD active = ext_flags & 0x0F;
            if (active >= nfats) return FR_NO_FILESYSTEM;
            fs->fatbase += active * fatsz;
            fs->n_fats = 1;
        }
        // The FSInfo sector must lie in the reserved area, or it is ignored.
        if (fsi != 0 && fsi < rsvd) {
            FRESULT res = move_window(fs, base + fsi);
            if (res != FR_OK) return res;
            const BYTE* f = fs->win;
            if (ld_dword(f) == 0x41615252 && ld_dword(f + 484) == 0x61417272 && ld_dword(f + 508) == 0xAA550000) {
                DWORD free_count = ld_dword(f + 488);
                DWORD next_free = ld_dword(f + 492);
                fs->fsi_sect = base + fsi;
                // Both are hints that other hosts leave stale. The count is never believed: the
                // allocator scans the FAT whatever it says, and a count is written back only once
                // this mount has counted the clusters itself. The next-free hint only says where
                // the scan starts.
                fs->fsi_flag = free_count != UNKNOWN ? FSI_DISK_COUNTED : 0;
                if (next_free >= 2 && next_free < entries) fs->last_clst = next_free;
            }
        }
    }
    fs->fs_type = type;
    fs->id = ++mount_count;
    return FR_OK;
}

// Makes sure the work area is mounted on a started disk: a disk that reports itself not started
// is started again and the volume read afresh.
static FRESULT mount_volume(FATFS* fs, bool for_write) {
    if (fs->fs_type != 0) {
        DSTATUS stat = disk_status(0);
        if (!(stat & STA_NOINIT)) return (for_write && (stat & STA_PROTECT)) ? FR_WRITE_PROTECTED : FR_OK;
    }
    fs->fs_type = 0;
    fs->wflag = 0;
    fs->winsect = NO_SECTOR;
    DSTATUS stat = disk_initialize(0);
    if (stat & STA_NOINIT) return FR_NOT_READY;
    if (for_write && (stat & STA_PROTECT)) return FR_WRITE_PROTECTED;

    FRESULT res = move_window(fs, 0);
    if (res != FR_OK) return res;
    if (is_boot_sector(fs->win)) return init_layout(fs, 0, 0xFFFFFFFF);
    if (ld_word(fs->win + 510) != 0xAA55) return FR_NO_FILESYSTEM;

    // A partition table: the first used entry that holds a FAT volume. The entries are copied
    // out, as reading a boot sector replaces the window.
    DWORD start[4], size[4];
    for (UINT i = 0; i < 4; i++) {
        const BYTE* e = fs->win + 446 + 16 * i;
        start[i] = e[4] ? ld_dword(e + 8) : 0;
        size[i] = ld_dword(e + 12);
    }
    for (UINT i = 0; i < 4; i++) {
        if (start[i] == 0 || size[i] == 0) continue;
        if ((res = move_window(fs, start[i])) != FR_OK) return res;
        if (is_boot_sector(fs->win)) {
            DWORD limit = size[i] <= 0xFFFFFFFF - start[i] ? size[i] : 0xFFFFFFFF - start[i];
            return init_layout(fs, start[i], limit);
        }
    }
    return FR_NO_FILESYSTEM;
}

// --- names and directories --------------------------------------------------------------------

// Skips a drive prefix: "0:" names the one drive, any other text before a colon another one.
static FRESULT skip_drive(const TCHAR** path) {
    const TCHAR* p = *path;
    for (UINT i = 0; p[i] && p[i] != '/' && p[i] != '\\'; i++) {
        if (p[i] == ':') {
            if (i != 1 || p[0] != '0') return FR_INVALID_DRIVE;
            *path = p + 2;
            break;
        }
    }
    return FR_OK;
}

static bool is_separator(BYTE c) { return c == '/' || c == '\\'; }

// Characters an 8.3 name may not hold (besides controls, space and DEL).
static bool is_forbidden(BYTE c) {
    for (const char* f = "\"*+,:;<=>?[]|"; *f; f++) {
        if (c == static_cast<BYTE>(*f)) return true;
    }
    return c <= ' ' || c == 0x7F;
}

// Parses the next path segment into an 11-byte 8.3 name, upper-cased in code page 850.
static FRESULT make_name(const BYTE** path, BYTE* name) {
    const BYTE* p = *path;
    fill_bytes(name, ' ', 11);
    if (p[0] == '.') {  // "." and ".." only: no other name starts with a dot
        UINT n = p[1] == '.' ? 2 : 1;
        if (p[n] != 0 && !is_separator(p[n])) return FR_INVALID_NAME;
        name[0] = '.';
        if (n == 2) name[1] = '.';
        *path = p + n;
        return FR_OK;
    }
    UINT i = 0, end = 8;
    for (BYTE c; (c = *p) != 0 && !is_separator(c); p++) {
        if (c == '.' && end == 8 && i != 0) {
            i = 8;
            end = 11;
            continue;
        }
        if (c == '.' || is_forbidden(c) || i >= end) return FR_INVALID_NAME;
        if (c >= 'a' && c <= 'z') c = static_cast<BYTE>(c - 'a' + 'A');
        if (c >= 0x80) c = CP850_UPPER[c - 0x80];
        name[i++] = c;
    }
    if (i == 0) return FR_INVALID_NAME;
    if (name[0] == ENTRY_FREE) name[0] = ENTRY_KANJI_E5;  // 0xE5 would mark the entry free
    *path = p;
    return FR_OK;
}

static BYTE* entry_of(FATFS* fs, const DirPos* d) { return fs->win + (d->index % ENTRIES_PER_SECTOR) * ENTRY; }

static DWORD entry_cluster(const FATFS* fs, const BYTE* e) {
    DWORD clst = ld_word(e + DIR_CLUS_LO);
    if (fs->fs_type == FS_FAT32) clst |= static_cast<DWORD>(ld_word(e + DIR_CLUS_HI)) << 16;
    return clst;
}

static void set_entry_cluster(const FATFS* fs, BYTE* e, DWORD clst) {
    st_word(e + DIR_CLUS_LO, clst);
    st_word(e + DIR_CLUS_HI, fs->fs_type == FS_FAT32 ? clst >> 16 : 0);
}

static FRESULT dir_start(FATFS* fs, DirPos* d, DWORD clst) {
    d->sclust = clst;
    d->index = 0;
    if (clst == 0 && fs->fs_type == FS_FAT32) clst = fs->dirbase;
    d->clust = clst;
    if (clst == 0) {
        d->sect = fs->dirbase;
        return FR_OK;
    }
    if (!is_cluster(fs, clst)) return FR_INT_ERR;
    d->sect = clust2sect(fs, clst);
    return FR_OK;
}

// Adds a zeroed cluster after the directory's last cluster last. The zeros reach the disk before
// the link, so the directory never takes in a cluster of stale data.
static FRESULT grow_directory(FATFS* fs, DWORD last, BYTE* scratch, DWORD* added) {
    FRESULT res = create_chain(fs, last, added);
    if (res != FR_OK) return res;
    if (*added == 0) return FR_DENIED;
    fill_bytes(scratch, 0, SECTOR);
    DWORD sect = clust2sect(fs, *added);
    for (WORD s = 0; s < fs->csize && res == FR_OK; s++) res = write_sector(fs, scratch, sect + s);
    return res == FR_OK ? sync_window(fs) : res;
}

// Moves to the next entry. At the end of the directory: FR_NO_FILE, or, given a scratch sector
// buffer, a new cluster is added (FR_DENIED when the directory cannot grow).
static FRESULT dir_next(FATFS* fs, DirPos* d, BYTE* grow_scratch) {
    DWORD i = d->index + 1;
    if (i >= MAX_DIR_ENTRIES || (d->clust == 0 && i >= fs->n_rootdir)) return grow_scratch ? FR_DENIED : FR_NO_FILE;
    if (i % ENTRIES_PER_SECTOR == 0) {
        if (d->clust != 0 && ((i / ENTRIES_PER_SECTOR) & (fs->csize - 1)) == 0) {
            DWORD next;
            FRESULT res = get_fat(fs, d->clust, &next);
            if (res != FR_OK) return res;
            if (next == END_OF_CHAIN) {
                if (!grow_scratch) return FR_NO_FILE;
                if ((res = grow_directory(fs, d->clust, grow_scratch, &next)) != FR_OK) return res;
            } else if (!is_cluster(fs, next)) {
                return FR_INT_ERR;
            }
            d->clust = next;
            d->sect = clust2sect(fs, next);
        } else {
            d->sect++;
        }
    }
    d->index = i;
    return FR_OK;
}

// Searches the directory at d for name. Found: FR_OK, d at the entry. Not found: FR_NO_FILE, with
// *slot the first free entry (*has_slot false when the directory has none: d at its last entry).
static FRESULT dir_find(FATFS* fs, DirPos* d, const BYTE* name, DirPos* slot, bool* has_slot) {
    *has_slot = false;
    for (;;) {
        FRESULT res = move_window(fs, d->sect);
        if (res != FR_OK) return res;
        const BYTE* e = entry_of(fs, d);
        if (e[0] == ENTRY_END || e[0] == ENTRY_FREE) {
            if (!*has_slot) *slot = *d;
            *has_slot = true;
            if (e[0] == ENTRY_END) return FR_NO_FILE;
        } else if (!(e[DIR_ATTR] & AM_VOL)) {  // volume labels and long-name parts are passed over
            UINT n = 0;
            while (n < 11 && e[n] == name[n]) n++;
            if (n == 11) return FR_OK;
        }
        if ((res = dir_next(fs, d, nullptr)) != FR_OK) return res;
    }
}

// Follows path from the root. The result and d are those of dir_find in the last directory.
static FRESULT follow_path(FATFS* fs, const TCHAR* path, DirPos* d, BYTE* name, DirPos* slot, bool* has_slot) {
    const BYTE* p = reinterpret_cast<const BYTE*>(path);
    while (is_separator(*p)) p++;
    FRESULT res = dir_start(fs, d, 0);
    while (res == FR_OK) {
        if ((res = make_name(&p, name)) != FR_OK) return res;
        while (is_separator(*p)) p++;
        bool last = *p == 0;
        if (name[0] == '.') {
            if (last) return FR_INVALID_NAME;
            bool at_root = d->sclust == 0 || (fs->fs_type == FS_FAT32 && d->sclust == fs->dirbase);
            if (name[1] == ' ' || at_root) continue;  // "." and the root's "..": the same directory
        }
        res = dir_find(fs, d, name, slot, has_slot);
        if (last) return res;
        if (res == FR_NO_FILE) return FR_NO_PATH;
        if (res != FR_OK) return res;
        const BYTE* e = entry_of(fs, d);
        if (!(e[DIR_ATTR] & AM_DIR)) return FR_NO_PATH;
        res = dir_start(fs, d, entry_cluster(fs, e));  // cluster 0 in a ".." entry names the root
    }
    return res;
}

// Creation and write time of a new or emptied entry, from one time stamp (the creation time's
// tenths of a second, which the stamp does not give, are 0).
static void stamp_new_entry(BYTE* e) {
    DWORD now = get_fattime();
    e[DIR_CRT_TENTHS] = 0;
    st_word(e + DIR_CRT_TIME, now);
    st_word(e + DIR_CRT_DATE, now >> 16);
    st_word(e + DIR_ACC_DATE, now >> 16);
    st_word(e + DIR_WRT_TIME, now);
    st_word(e + DIR_WRT_DATE, now >> 16);
}

// --- files --------------------------------------------------------------------------------------

static FRESULT validate(const FIL* fp) {
    if (!fp || !fp->fs || fp->fs->fs_type == 0 || fp->fs->id != fp->id || (disk_status(0) & STA_NOINIT)) {
        return FR_INVALID_OBJECT;
    }
    return FR_OK;
}

static FRESULT flush_buffer(FIL* fp) {
    if (!(fp->flag & FA_DIRTY)) return FR_OK;
    FRESULT res = write_sector(fp->fs, fp->buf, fp->sect);
    if (res == FR_OK) fp->flag &= static_cast<BYTE>(~FA_DIRTY);
    return res;
}

// Moves the file to the sector at its position: the buffered sector is written first, then the
// cluster is found or allocated. *full is set when the volume has no cluster left.
static FRESULT enter_sector(FIL* fp, UINT btw, bool* full) {
    FATFS* fs = fp->fs;
    FRESULT res = flush_buffer(fp);
    if (res != FR_OK) return res;
    DWORD in_cluster = (fp->fptr / SECTOR) & (fs->csize - 1);
    if (in_cluster == 0) {
        DWORD clst = fp->sclust;
        if (fp->fptr != 0) {
            res = next_or_new_cluster(fs, fp->clust, &clst);
        } else if (clst == 0) {
            res = create_chain(fs, 0, &clst);
            fp->sclust = clst;
        }
        if (res != FR_OK) return res;
        if (clst == 0) {
            *full = true;
            return FR_OK;
        }
        fp->clust = clst;
    }
    fp->sect = clust2sect(fs, fp->clust) + in_cluster;
    // Data of an existing file behind the bytes to be written stays as it is.
    if (btw < SECTOR && fp->fptr + btw < fp->fsize && disk_read(0, fp->buf, fp->sect, 1) != RES_OK) {
        return FR_DISK_ERR;
    }
    return FR_OK;
}

}  // namespace fatfs

// The public functions name the module's helpers through a using-directive of their own, so
// that nothing leaks when the whole image is compiled as one unit.

FRESULT f_mount(FATFS* fs, const TCHAR* path, BYTE opt) {
    using namespace fatfs;
    if (path) {
        FRESULT res = skip_drive(&path);
        if (res != FR_OK) return res;
    }
    // Files of the work area that was registered before are no longer valid.
    if (volume) volume->fs_type = 0;
    volume = fs;
    if (!fs) return FR_OK;
    fs->fs_type = 0;
    return opt == 1 ? mount_volume(fs, false) : FR_OK;
}

FRESULT f_open(FIL* fp, const TCHAR* path, BYTE mode) {
    using namespace fatfs;
    if (!fp) return FR_INVALID_OBJECT;
    fp->fs = nullptr;
    if (!path) return FR_INVALID_NAME;
    if (mode & ~(FA_READ | FA_WRITE | FA_CREATE_NEW | FA_CREATE_ALWAYS)) return FR_INVALID_PARAMETER;
    FRESULT res = skip_drive(&path);
    if (res != FR_OK) return res;
    FATFS* fs = volume;
    if (!fs) return FR_NOT_ENABLED;
    bool create = mode & (FA_CREATE_NEW | FA_CREATE_ALWAYS);
    if ((res = mount_volume(fs, create || (mode & FA_WRITE))) != FR_OK) return res;

    DirPos d{}, slot{};
    bool has_slot = false;
    BYTE name[11];
    res = follow_path(fs, path, &d, name, &slot, &has_slot);
    DWORD sclust = 0, size = 0;
    bool modified = false;
    if (res == FR_OK) {
        const BYTE* e = entry_of(fs, &d);
        if (mode & FA_CREATE_NEW) return FR_EXIST;
        if (e[DIR_ATTR] & AM_DIR) return (create || (mode & FA_WRITE)) ? FR_DENIED : FR_NO_FILE;
        if ((e[DIR_ATTR] & AM_RDO) && (mode & (FA_WRITE | FA_CREATE_ALWAYS))) return FR_DENIED;
        sclust = entry_cluster(fs, e);
        size = ld_dword(e + DIR_SIZE);
        if (sclust != 0 && !is_cluster(fs, sclust)) return FR_INT_ERR;
        // Writing follows the chain and emptying frees it: it must end inside the volume, which
        // is made sure before anything is written.
        if ((mode & (FA_WRITE | FA_CREATE_ALWAYS)) && sclust && (res = walk_chain(fs, sclust, false)) != FR_OK) {
            return res;
        }
        if (mode & FA_CREATE_ALWAYS) {
            // The entry is emptied on the disk before its old chain is freed: an interruption in
            // between leaves lost clusters, never an entry pointing into free clusters.
            if ((res = move_window(fs, d.sect)) != FR_OK) return res;
            BYTE* w = entry_of(fs, &d);
            w[DIR_ATTR] = AM_ARC;
            set_entry_cluster(fs, w, 0);
            st_dword(w + DIR_SIZE, 0);
            stamp_new_entry(w);
            fs->wflag = 1;
            if ((res = sync_window(fs)) != FR_OK) return res;
            if (sclust && (res = walk_chain(fs, sclust, true)) != FR_OK) return res;
            sclust = 0;
            size = 0;
            modified = true;
        }
    } else if (res == FR_NO_FILE) {
        if (!create) return FR_NO_FILE;
        if (has_slot) {
            d = slot;
        } else if ((res = dir_next(fs, &d, fp->buf)) != FR_OK) {
            return res;
        }
        // The new entry is on the disk at once, so the file exists even if the disk goes away.
        if ((res = move_window(fs, d.sect)) != FR_OK) return res;
        BYTE* w = entry_of(fs, &d);
        fill_bytes(w, 0, ENTRY);
        for (UINT i = 0; i < 11; i++) w[i] = name[i];
        w[DIR_ATTR] = AM_ARC;
        stamp_new_entry(w);
        fs->wflag = 1;
        if ((res = sync_window(fs)) != FR_OK) return res;
        modified = true;
    } else {
        return res;
    }

    fp->fs = fs;
    fp->id = fs->id;
    fp->flag = static_cast<BYTE>((mode & (FA_READ | FA_WRITE)) | (modified ? FA_MODIFIED : 0));
    fp->err = 0;
    fp->sclust = sclust;
    fp->clust = 0;
    fp->sect = 0;
    fp->fptr = 0;
    fp->fsize = size;
    fp->dir_sect = d.sect;
    fp->dir_ofs = static_cast<WORD>((d.index % ENTRIES_PER_SECTOR) * ENTRY);
    return FR_OK;
}

FRESULT f_write(FIL* fp, const void* buff, UINT btw, UINT* bw) {
    using namespace fatfs;
    if (bw) *bw = 0;
    FRESULT res = validate(fp);
    if (res != FR_OK) return res;
    if (!bw || (!buff && btw)) return FR_INVALID_PARAMETER;
    if (fp->err) return static_cast<FRESULT>(fp->err);
    if (!(fp->flag & FA_WRITE)) return FR_DENIED;
    // The size stays below 4 GiB.
    if (btw > 0xFFFFFFFF - fp->fptr) btw = static_cast<UINT>(0xFFFFFFFF - fp->fptr);
    const BYTE* src = static_cast<const BYTE*>(buff);
    while (btw) {
        UINT ofs = fp->fptr % SECTOR;
        if (ofs == 0) {
            bool full = false;
            if ((res = enter_sector(fp, btw, &full)) != FR_OK) {
                fp->err = static_cast<BYTE>(res);
                return res;
            }
            if (full) break;
        }
        UINT n = SECTOR - ofs;
        if (n > btw) n = btw;
        for (UINT i = 0; i < n; i++) fp->buf[ofs + i] = src[i];
        fp->flag |= FA_DIRTY | FA_MODIFIED;
        src += n;
        btw = static_cast<UINT>(btw - n);
        *bw = static_cast<UINT>(*bw + n);
        fp->fptr += n;
        if (fp->fptr > fp->fsize) fp->fsize = fp->fptr;
    }
    return FR_OK;
}

FRESULT f_sync(FIL* fp) {
    using namespace fatfs;
    FRESULT res = validate(fp);
    if (res != FR_OK || !(fp->flag & FA_MODIFIED)) return res;
    // Data, then FAT and FSInfo, then the entry: the entry never claims what is not on the disk.
    FATFS* fs = fp->fs;
    if ((res = flush_buffer(fp)) != FR_OK || (res = sync_fat(fs)) != FR_OK) return res;
    if ((res = move_window(fs, fp->dir_sect)) != FR_OK) return res;
    BYTE* e = fs->win + fp->dir_ofs;
    DWORD now = get_fattime();
    e[DIR_ATTR] |= AM_ARC;
    set_entry_cluster(fs, e, fp->sclust);
    st_dword(e + DIR_SIZE, fp->fsize);
    st_word(e + DIR_WRT_TIME, now);
    st_word(e + DIR_WRT_DATE, now >> 16);
    st_word(e + DIR_ACC_DATE, now >> 16);
    fs->wflag = 1;
    if ((res = sync_window(fs)) != FR_OK) return res;
    if (disk_ioctl(0, CTRL_SYNC, nullptr) != RES_OK) return FR_DISK_ERR;
    fp->flag &= static_cast<BYTE>(~FA_MODIFIED);
    return FR_OK;
}

FRESULT f_close(FIL* fp) {
    FRESULT res = f_sync(fp);
    if (res == FR_OK) fp->fs = nullptr;
    return res;
}
