// Damaged and hostile volumes: wrong sizes in the boot sector, cluster chains that loop or leave
// the volume, entries that point outside it. The module gives a result code, never a crash or a
// hang, and never writes outside the volume.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "fat_tools.h"
#include "ff.h"
#include "test_disk.h"

using namespace test;

namespace {

// The filler makes a stray write past the volume's end visible in the image, apart from what the
// disk log records.
constexpr uint32_t CANARY_SECTORS = 64;  // behind the volume, filled with 0xA5
constexpr BYTE CREATE = FA_WRITE | FA_CREATE_ALWAYS;

// The third kind starts at sector 63 behind a partition table, so its boot sector is not the
// disk's sector 0, as it is for the other two.
enum Base { FAT16, FAT32, FAT12_PARTITIONED };

// A volume with A.TXT (three clusters) and a directory SUB holding IN.TXT, and canary sectors after it.
const Disk& base_disk(Base base) {
    // Each base is built once, on first use, and kept. Callers get a reference into the map, so a
    // test copies the disk before damaging it; a change made here would reach the later cases.
    static std::map<Base, Disk> made;
    if (!made.count(base)) {
        Disk d = base == FAT16   ? make_disk("-F 16 -s 1", 4096)
                 : base == FAT32 ? make_disk("-F 32 -s 1", 34000)
                                 : make_disk("-F 12 -s 1", 1024, 63);
        DiskFile file(d);
        file.put("A.TXT", sample_text(1500, 1));
        file.change("mmd", "::SUB");
        file.put("SUB/IN.TXT", "inside");
        d = file.read();
        // Done last, since the line above replaces the whole of d. resize gives the value 0xA5 to
        // the new bytes alone.
        d.bytes.resize(d.bytes.size() + CANARY_SECTORS * 512, 0xA5);
        made[base] = d;
    }
    return made[base];
}

// One case: damage is applied to a fresh copy of the base, then path is opened with mode and, if
// that allows writing, written to. The mount counts as a call too.
struct Hostile {
    const char* what;
    Base base;
    // Gets the layout of the undamaged disk, so a case can find its offsets even after it has
    // overwritten boot sector fields.
    std::function<void(Disk&, const Layout&)> damage;
    const char* path;
    BYTE mode;
    FRESULT result;  // of the first call that fails, or FR_OK
};

// FAT fields are little-endian: 0x1234 is stored as 34 12. at() throws on an offset outside the
// image, so a wrong offset in a case stops the test and does not corrupt memory.
void put16(Disk& d, size_t at, uint32_t v) { d.bytes.at(at) = uint8_t(v), d.bytes.at(at + 1) = uint8_t(v >> 8); }
void put32(Disk& d, size_t at, uint32_t v) { put16(d, at, v), put16(d, at + 2, v >> 16); }
size_t boot(const Layout& l) { return size_t(l.base) * 512; }
size_t entry_of(const Disk& d, const char* name11) { return root_entry_offset(d, name11); }
// An entry keeps the low half of its first cluster in bytes 26 and 27 and the high half in 20 and
// 21. The high half has a meaning on FAT32 only, which is why the FAT16 directory case masks the
// result with 0xFFFF.
uint32_t first_cluster(const Disk& d, const char* name11) {
    size_t e = entry_of(d, name11);
    return d.bytes[e + 26] | d.bytes[e + 27] << 8 | d.bytes[e + 20] << 16 | d.bytes[e + 21] << 24;
}
// Fills a directory cluster with entries that are all in use (no end mark) and links it to itself.
void endless_directory(Disk& d, const Layout& l, uint32_t cluster) {
    // Cluster numbers start at 2: with one sector per cluster, cluster 5 lies at data_start + 3.
    size_t at = (size_t(l.data_start) + size_t(cluster - 2) * l.cluster_sectors) * 512;
    // A first name byte of 0 would end the directory, so all the 32-byte entries, 16 per sector,
    // get a name. After the self-link a search meets no end in the chain either.
    for (size_t i = 0; i < l.cluster_sectors * 512; i += 32) {
        std::memcpy(d.bytes.data() + at + i, "JUNK    BIN", 11);
        d.bytes[at + i + 11] = 0x20;
    }
    set_fat_entry(d, l, cluster, cluster);
}

void PrintTo(const Hostile& c, std::ostream* os) { *os << c.what; }

class HostileVolume : public ::testing::TestWithParam<Hostile> {};

// Mount, open, write and close go on only while res is FR_OK, so res ends as the first failure.
// After that the checks look at the disk: where it was written, how much it was used and what
// FSInfo claims.
TEST_P(HostileVolume, GivesAResultCodeAndWritesOnlyInsideTheVolume) {
    const Hostile& c = GetParam();
    Disk d = base_disk(c.base);
    // Taken before the damage, as the checks below need the true bounds and not what the boot
    // sector claims afterwards.
    const Layout l = layout_of(d);
    c.damage(d, l);
    disk().load(d.bytes);

    static FATFS fs;
    static FIL f;
    FRESULT res = f_mount(&fs, "", 1);
    if (res == FR_OK) res = f_open(&f, c.path, c.mode);
    if (res == FR_OK && (c.mode & FA_WRITE)) {
        // 3000 bytes need six one-sector clusters, twice what A.TXT has, so writing to it must go
        // past the end of its old chain.
        std::string text = sample_text(3000, 2);
        UINT bw;
        res = f_write(&f, text.data(), static_cast<UINT>(text.size()), &bw);
        // Every base volume has room for the text, whatever its FSInfo claims.
        if (res == FR_OK) {
            EXPECT_EQ(bw, text.size()) << c.what << ": a write cut short";
        }
    }
    if (res == FR_OK) res = f_close(&f);
    EXPECT_EQ(res, c.result) << c.what;

    // s > l.base keeps the boot sector itself out of bounds too, not just the sectors before the
    // volume.
    for (uint32_t s : disk().written()) {
        EXPECT_TRUE(s > l.base && s < l.base + l.total) << c.what << ": sector " << s << " written outside the volume";
    }
    size_t canary = size_t(l.base + l.total) * 512;
    EXPECT_TRUE(std::all_of(disk().image.begin() + long(canary), disk().image.end(), [](uint8_t b) { return b == 0xA5; }))
        << c.what << ": the sectors behind the volume changed";
    EXPECT_LT(disk().log.size(), 20000u) << c.what << ": unbounded disk traffic";
    if (res != FR_OK && res != FR_DENIED) {
        EXPECT_EQ(disk().count('w'), 0) << c.what << ": a refused volume was written";
    }
    // A free count the module writes back is true; it claims none it has not counted.
    const size_t fsinfo_field = boot(l) + 48;  // where the damaged boot sector points
    // The count is checked only where the damaged boot sector still names the real FSInfo sector.
    // The field is relative to the volume, l.fsinfo to the disk, hence the subtraction. The case
    // that puts 0x7FFF there skips the check.
    if (res == FR_OK && l.fat_bits == 32 && (d.bytes[fsinfo_field] | d.bytes[fsinfo_field + 1] << 8) == int(l.fsinfo - l.base)) {
        const Disk after{disk().image, d.volume_start, d.label};
        size_t at = size_t(l.fsinfo) * 512 + 488;
        const uint32_t count = after.bytes[at] | after.bytes[at + 1] << 8 | after.bytes[at + 2] << 16 | uint32_t(after.bytes[at + 3]) << 24;
        // 0xFFFFFFFF means the free count is unknown, which makes no claim that could be false.
        // Any other value must match the count taken from the FAT.
        if (count != 0xFFFFFFFF) {
            EXPECT_EQ(count, count_free_clusters(after, l)) << c.what << ": FSInfo free count";
        }
    }
}

auto none = [](Disk&, const Layout&) {};

// Wrong sizes in the boot sector give FR_NO_FILESYSTEM. FSInfo holds only hints, so wrong ones
// still give FR_OK. Broken chains give FR_INT_ERR, and a directory with neither a free entry nor
// an end gives FR_DENIED. Two FAT16 sectors hold 512 entries, too few for the clusters of the
// base. A FAT size of 0x80000001 times two FATs is 2 in 32 bits, so a wrapped sum would look
// small. first_cluster + 2 is the third cluster of A.TXT, which was the first file put on the
// volume and lies in one run.
INSTANTIATE_TEST_SUITE_P(
    Cases, HostileVolume,
    ::testing::Values(
        // Boot sector and partition table.
        Hostile{"boot sector zeroed", FAT16, [](Disk& d, const Layout& l) { std::fill_n(d.bytes.begin() + long(boot(l)), 512, 0); },
                "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"4096 bytes per sector", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 11, 4096); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"0 sectors per cluster", FAT16, [](Disk& d, const Layout& l) { d.bytes[boot(l) + 13] = 0; }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"3 sectors per cluster", FAT16, [](Disk& d, const Layout& l) { d.bytes[boot(l) + 13] = 3; }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"no reserved sector", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 14, 0); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"no FAT", FAT16, [](Disk& d, const Layout& l) { d.bytes[boot(l) + 16] = 0; }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"three FATs", FAT16, [](Disk& d, const Layout& l) { d.bytes[boot(l) + 16] = 3; }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"no sectors", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 19, 0), put32(d, boot(l) + 32, 0); },
                "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"fewer sectors than the FATs", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 19, 20), put32(d, boot(l) + 32, 0); },
                "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"FAT of 0 sectors", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 22, 0); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"FAT too small for the clusters", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 22, 2); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"FAT so large it wraps the sector count", FAT32, [](Disk& d, const Layout& l) { put32(d, boot(l) + 36, 0x80000001); },
                "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"no root entries on FAT16", FAT16, [](Disk& d, const Layout& l) { put16(d, boot(l) + 17, 0); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"sector count past the partition", FAT12_PARTITIONED,
                [](Disk& d, const Layout& l) { put16(d, boot(l) + 19, 0), put32(d, boot(l) + 32, l.total + 64); }, "N.TXT", CREATE,
                FR_NO_FILESYSTEM},
        Hostile{"partition starts past the disk", FAT12_PARTITIONED, [](Disk& d, const Layout&) { put32(d, 446 + 8, 0x10000000); },
                "N.TXT", CREATE, FR_DISK_ERR},
        Hostile{"partition entry unused", FAT12_PARTITIONED, [](Disk& d, const Layout&) { d.bytes[446 + 4] = 0; }, "N.TXT", CREATE,
                FR_NO_FILESYSTEM},
        Hostile{"FAT32 root cluster 0", FAT32, [](Disk& d, const Layout& l) { put32(d, boot(l) + 44, 0); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"FAT32 root cluster past the volume", FAT32, [](Disk& d, const Layout& l) { put32(d, boot(l) + 44, l.clusters + 2); },
                "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"FAT32 version 1", FAT32, [](Disk& d, const Layout& l) { put16(d, boot(l) + 42, 1); }, "N.TXT", CREATE, FR_NO_FILESYSTEM},
        Hostile{"FSInfo sector past the reserved area", FAT32, [](Disk& d, const Layout& l) { put16(d, boot(l) + 48, 0x7FFF); },
                "N.TXT", CREATE, FR_OK},
        Hostile{"FSInfo free count above the clusters", FAT32, [](Disk& d, const Layout& l) { put32(d, size_t(l.fsinfo) * 512 + 488, 0xFFFFFF00); },
                "N.TXT", CREATE, FR_OK},
        Hostile{"FSInfo free count stale low", FAT32, [](Disk& d, const Layout& l) { put32(d, size_t(l.fsinfo) * 512 + 488, 3); },
                "N.TXT", CREATE, FR_OK},
        Hostile{"FSInfo free count of none", FAT32, [](Disk& d, const Layout& l) { put32(d, size_t(l.fsinfo) * 512 + 488, 0); },
                "N.TXT", CREATE, FR_OK},
        Hostile{"FSInfo free count stale high", FAT32,
                [](Disk& d, const Layout& l) { put32(d, size_t(l.fsinfo) * 512 + 488, count_free_clusters(d, l) + 5); }, "N.TXT", CREATE, FR_OK},
        Hostile{"FSInfo next-free hint past the volume", FAT32, [](Disk& d, const Layout& l) { put32(d, size_t(l.fsinfo) * 512 + 492, 0xFFFFFF00); },
                "N.TXT", CREATE, FR_OK},
        Hostile{"FAT32 mirroring off, second FAT active", FAT32, [](Disk& d, const Layout& l) { put16(d, boot(l) + 40, 0x81); },
                "N.TXT", CREATE, FR_OK},
        Hostile{"FAT32 mirroring off, active FAT missing", FAT32, [](Disk& d, const Layout& l) { put16(d, boot(l) + 40, 0x82); },
                "N.TXT", CREATE, FR_NO_FILESYSTEM},
        // Entries and chains.
        Hostile{"entry points past the volume (write)", FAT16, [](Disk& d, const Layout&) { put16(d, entry_of(d, "A       TXT") + 26, 0xFFF0); },
                "A.TXT", FA_WRITE, FR_INT_ERR},
        Hostile{"entry points past the volume (create)", FAT32,
                [](Disk& d, const Layout& l) { put16(d, entry_of(d, "A       TXT") + 20, (l.clusters + 10) >> 16), put16(d, entry_of(d, "A       TXT") + 26, l.clusters + 10); },
                "A.TXT", CREATE, FR_INT_ERR},
        Hostile{"entry points to cluster 1", FAT12_PARTITIONED, [](Disk& d, const Layout&) { put16(d, entry_of(d, "A       TXT") + 26, 1); },
                "A.TXT", CREATE, FR_INT_ERR},
        Hostile{"chain loops (write)", FAT16, [](Disk& d, const Layout& l) { set_fat_entry(d, l, first_cluster(d, "A       TXT") + 2, first_cluster(d, "A       TXT")); },
                "A.TXT", FA_WRITE, FR_INT_ERR},
        Hostile{"chain loops (create)", FAT32, [](Disk& d, const Layout& l) { set_fat_entry(d, l, first_cluster(d, "A       TXT") + 2, first_cluster(d, "A       TXT")); },
                "A.TXT", CREATE, FR_INT_ERR},
        Hostile{"chain runs into a free cluster", FAT12_PARTITIONED, [](Disk& d, const Layout& l) { set_fat_entry(d, l, first_cluster(d, "A       TXT") + 1, 0); },
                "A.TXT", FA_WRITE, FR_INT_ERR},
        Hostile{"chain leaves the volume", FAT16, [](Disk& d, const Layout& l) { set_fat_entry(d, l, first_cluster(d, "A       TXT"), 0xFFF0); },
                "A.TXT", CREATE, FR_INT_ERR},
        Hostile{"file size beyond its chain", FAT16, [](Disk& d, const Layout&) { put32(d, entry_of(d, "A       TXT") + 28, 0xFFFFFFFF); },
                "A.TXT", FA_WRITE, FR_OK},
        Hostile{"directory points past the volume", FAT16, [](Disk& d, const Layout&) { put16(d, entry_of(d, "SUB        ") + 26, 0xFFF0); },
                "SUB/N.TXT", CREATE, FR_INT_ERR},
        Hostile{"directory chain loops with no end", FAT16, [](Disk& d, const Layout& l) { endless_directory(d, l, first_cluster(d, "SUB        ") & 0xFFFF); },
                "SUB/N.TXT", CREATE, FR_DENIED},
        Hostile{"FAT32 root loops with no end", FAT32, [](Disk& d, const Layout& l) { endless_directory(d, l, l.root_cluster); },
                "N.TXT", CREATE, FR_DENIED},
        Hostile{"nothing damaged", FAT12_PARTITIONED, none, "SUB/N.TXT", CREATE, FR_OK}));

}  // namespace
