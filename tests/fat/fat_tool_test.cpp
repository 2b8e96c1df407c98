// Files written through the FAT module onto volumes made by mkfs.fat, then read back by the real
// tools: fsck.fat finds nothing to repair, and mtools sees the names, sizes, contents and time
// stamps, with the files the tools put there before left as they were.
#include <gtest/gtest.h>

#include <cstdio>

#include "fat_tools.h"
#include "ff.h"
#include "test_disk.h"

using namespace test;

namespace {

struct Volume {
    VolumeSpec disk;
    size_t log_bytes;  // enough to need several FAT sectors (FAT12: past entry 341, which straddles two)
    int small_files;   // on FAT32 more than a root cluster holds, so the root grows
};
void PrintTo(const Volume& v, std::ostream* os) { PrintTo(v.disk, os); }

const uint32_t CREATED = fat_time(2024, 5, 15, 8, 52, 30);
const uint32_t CLOSED = fat_time(2024, 5, 16, 10, 7, 44);

uint32_t word(const std::vector<uint8_t>& e, size_t at) { return e.at(at) | e.at(at + 1) << 8; }

std::string small_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "F%02d.TXT", i);
    return name;
}

// The data logger's writes: a 62-byte header and a line feed, then records in pieces of 1 to 62
// bytes.
void write_log(FIL* f, const std::string& text) {
    UINT bw;
    size_t at = 0;
    for (unsigned piece = 62; at < text.size(); piece = (piece * 7 + 3) % 62 + 1) {
        UINT n = static_cast<UINT>(std::min<size_t>(piece, text.size() - at));
        ASSERT_EQ(f_write(f, text.data() + at, n, &bw), FR_OK);
        ASSERT_EQ(bw, n);
        at += n;
    }
}

uint32_t fsinfo_free_count(const Disk& d, const Layout& l) {
    size_t at = size_t(l.fsinfo) * 512 + 488;
    return d.bytes.at(at) | d.bytes.at(at + 1) << 8 | d.bytes.at(at + 2) << 16 | uint32_t(d.bytes.at(at + 3)) << 24;
}
void set_fsinfo_free_count(Disk& d, const Layout& l, uint32_t count) {
    for (size_t i = 0; i < 4; i++) d.bytes.at(size_t(l.fsinfo) * 512 + 488 + i) = uint8_t(count >> (8 * i));
}

class ToolCheck : public ::testing::TestWithParam<Volume> {};

TEST_P(ToolCheck, ToolsReadBackWhatTheModuleWrote) {
    const Volume& v = GetParam();
    Disk made = make_disk(v.disk);
    SCOPED_TRACE(made.label);
    Layout l = layout_of(made);
    // The old log spans many clusters (on FAT12 -s 1 past the straddling entry 341), so
    // create-always has a long chain to free.
    const std::string old_log = sample_text(std::min<size_t>(400 * l.cluster_sectors * 512, v.disk.kib * 1024 / 4) + 100, 1);
    const std::string long_named = sample_text(2000, 2), mixed = sample_text(700, 3), inner = sample_text(900, 4);
    DiskFile file(made);
    file.put("LOG_1.TXT", old_log);
    file.put("Long name file.txt", long_named);
    file.put("Mixed.Txt", mixed);
    file.put("DEL.TXT", "to be deleted");
    file.change("mdel", "::DEL.TXT");
    file.change("mmd", "::SUBDIR");
    file.put("SUBDIR/INNER.TXT", inner);

    // The other host stamped LOG_1.TXT's creation with 1.99 s in the tenths byte.
    Disk prepared = file.read();
    const size_t old_entry = root_entry_offset(prepared, "LOG_1   TXT");
    ASSERT_NE(old_entry, 0u);
    prepared.bytes[old_entry + 13] = 199;
    disk().load(prepared.bytes);
    static FATFS fs;
    static FIL f;
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    disk().fattime = CREATED;
    ASSERT_EQ(f_open(&f, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    const std::string log = "Date   Time   Acc_X   Acc_Y   Acc_Z   Gyro_X   Gyro_Y   Gyro_Z\n" + sample_text(v.log_bytes, 5);
    write_log(&f, log);
    disk().fattime = CLOSED;
    ASSERT_EQ(f_close(&f), FR_OK);

    const std::string new_inner = sample_text(1000, 6);
    ASSERT_EQ(f_open(&f, "SUBDIR/NEW.TXT", FA_WRITE | FA_CREATE_NEW), FR_OK);
    write_log(&f, new_inner);
    ASSERT_EQ(f_close(&f), FR_OK);
    EXPECT_EQ(f_open(&f, "0:/subdir/new.txt", FA_WRITE | FA_CREATE_NEW), FR_EXIST);
    for (int i = 1; i <= v.small_files; i++) {
        std::string text = sample_text(size_t(10 * i), 100 + unsigned(i));
        ASSERT_EQ(f_open(&f, small_name(i).c_str(), FA_WRITE | FA_CREATE_NEW), FR_OK) << small_name(i);
        write_log(&f, text);
        ASSERT_EQ(f_close(&f), FR_OK);
    }

    Disk after{disk().image, made.volume_start, made.label};
    file.write(after);
    ToolRun fsck = file.fsck();
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck_faults(fsck.output), std::vector<std::string>{}) << fsck.output;

    std::map<std::string, std::string> files = file.files();
    EXPECT_TRUE(files["LOG_1.TXT"] == log) << "LOG_1.TXT read back as " << files["LOG_1.TXT"].size() << " bytes";
    EXPECT_TRUE(files["Long name file.txt"] == long_named) << "the long-named file changed";
    EXPECT_TRUE(files["Mixed.Txt"] == mixed) << "the mixed-case file changed";
    EXPECT_EQ(files.count("DEL.TXT"), 0u);
    EXPECT_TRUE(file.mtype("SUBDIR/INNER.TXT") == inner) << "SUBDIR/INNER.TXT changed";
    EXPECT_TRUE(file.mtype("SUBDIR/NEW.TXT") == new_inner) << "SUBDIR/NEW.TXT read back wrong";
    for (int i = 1; i <= v.small_files; i++) {
        EXPECT_TRUE(files[small_name(i)] == sample_text(size_t(10 * i), 100 + unsigned(i))) << small_name(i);
    }

    // mdir shows the upper-case 8.3 name, the size and the time of the close.
    std::string listing = file.mtool("mdir", "::").output;
    std::string expected_line = "LOG_1    TXT " + std::string(9 - std::to_string(log.size()).size(), ' ') +
                                std::to_string(log.size()) + " 2024-05-16  10:07";
    EXPECT_NE(listing.find(expected_line), std::string::npos) << listing;
    // Creation time from the open, write and access date from the close, archive bit, NTRes 0.
    std::vector<uint8_t> e = root_entry(after, "LOG_1   TXT");
    ASSERT_EQ(e.size(), 32u);
    EXPECT_EQ(e[13], 0) << "creation tenths left from the emptied file";
    EXPECT_EQ(word(e, 14), CREATED & 0xFFFF);
    EXPECT_EQ(word(e, 16), CREATED >> 16);
    EXPECT_EQ(word(e, 22), CLOSED & 0xFFFF);
    EXPECT_EQ(word(e, 24), CLOSED >> 16);
    EXPECT_EQ(word(e, 18), CLOSED >> 16);
    EXPECT_EQ(e[11], 0x20);
    EXPECT_EQ(e[12], 0x00);

    // Every FAT copy alike, and FAT32's FSInfo free count true.
    for (uint32_t copy = 1; copy < l.fats; copy++) {
        EXPECT_TRUE(std::equal(after.bytes.begin() + long(l.fat_start) * 512,
                               after.bytes.begin() + long(l.fat_start + l.fat_sectors) * 512,
                               after.bytes.begin() + long(l.fat_start + copy * l.fat_sectors) * 512))
            << "FAT copy " << copy << " differs";
    }
    if (l.fat_bits == 32) {
        // The module never counted the clusters here (no allocation ran out): no count is claimed.
        EXPECT_EQ(fsinfo_free_count(after, l), 0xFFFFFFFFu) << "FSInfo free count";
        uint32_t root_clusters = 0;
        for (uint32_t c = l.root_cluster; c >= 2 && c < 0x0FFFFFF8 && root_clusters <= l.clusters; c = fat_entry(after, l, c)) {
            root_clusters++;
        }
        EXPECT_GT(root_clusters * l.cluster_sectors * 16, uint32_t(v.small_files)) << "the root has not grown";
        EXPECT_GT(root_clusters, 1u) << "the root has not grown";
    }
}

// FAT32's FSInfo free count as other hosts leave it: too low (files deleted without updating it),
// none at all, too high (files copied in without), beyond the volume, or unknown. It never stops
// an allocation, and what the module writes back is the true count once it has counted the
// clusters (the volume filled up), and "unknown" before.
struct StaleCount {
    const char* what;
    uint32_t (*count)(uint32_t true_free, uint32_t clusters);
};
void PrintTo(const StaleCount& c, std::ostream* os) { *os << c.what; }
class StaleFsinfo : public ::testing::TestWithParam<StaleCount> {};

TEST_P(StaleFsinfo, NeverRefusesAClusterAndWritesBackOnlyACountedCount) {
    constexpr uint32_t FREE_LEFT = 80;  // clusters of 512 bytes that the tools leave free
    Disk made = make_disk("-F 32 -s 1", 34000);
    Layout l = layout_of(made);
    DiskFile file(made);
    file.put("FILLER.BIN", sample_text((count_free_clusters(made, l) - FREE_LEFT) * 512, 1));
    file.put("OLD.TXT", sample_text(30 * 512, 2));
    file.change("mdel", "::OLD.TXT");
    Disk prepared = file.read();
    ASSERT_EQ(count_free_clusters(prepared, l), FREE_LEFT);
    set_fsinfo_free_count(prepared, l, GetParam().count(FREE_LEFT, l.clusters));
    disk().load(prepared.bytes);

    static FATFS fs;
    static FIL f;
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    const std::string log = sample_text(40 * 512, 3);  // more than the stale counts allow
    ASSERT_EQ(f_open(&f, "LOG_1.TXT", FA_WRITE | FA_CREATE_NEW), FR_OK);
    write_log(&f, log);
    ASSERT_EQ(f_close(&f), FR_OK);
    Disk after{disk().image, 0, made.label};
    EXPECT_EQ(fsinfo_free_count(after, l), 0xFFFFFFFFu) << "a count this mount never counted";
    file.write(after);
    ToolRun fsck = file.fsck();
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck_faults(fsck.output), std::vector<std::string>{}) << fsck.output;
    EXPECT_TRUE(file.mtype("LOG_1.TXT") == log) << "LOG_1.TXT read back wrong";

    // Filling the rest: the allocator runs out where the FAT does, and that count is written.
    ASSERT_EQ(f_open(&f, "FILL.BIN", FA_WRITE | FA_CREATE_NEW), FR_OK);
    const std::string fill = sample_text(60 * 512, 4);
    UINT bw = 0;
    ASSERT_EQ(f_write(&f, fill.data(), static_cast<UINT>(fill.size()), &bw), FR_OK);
    EXPECT_EQ(bw, (FREE_LEFT - 40) * 512u);
    ASSERT_EQ(f_close(&f), FR_OK);
    after.bytes = disk().image;
    EXPECT_EQ(fsinfo_free_count(after, l), 0u);
    file.write(after);
    fsck = file.fsck();
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(fsck_faults(fsck.output), std::vector<std::string>{}) << fsck.output;
}

INSTANTIATE_TEST_SUITE_P(Counts, StaleFsinfo,
                         ::testing::Values(StaleCount{"stale low", [](uint32_t, uint32_t) { return 3u; }},
                                           StaleCount{"none", [](uint32_t, uint32_t) { return 0u; }},
                                           StaleCount{"stale high", [](uint32_t free, uint32_t) { return free + 5000; }},
                                           StaleCount{"beyond the volume", [](uint32_t, uint32_t clusters) { return clusters + 7; }},
                                           StaleCount{"unknown", [](uint32_t, uint32_t) { return 0xFFFFFFFFu; }}),
                         [](const auto& info) {
                             std::string name = info.param.what;
                             for (char& c : name) c = c == ' ' ? '_' : c;
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(
    Volumes, ToolCheck,
    ::testing::Values(Volume{{"-F 12 -s 1", 1024}, 300000, 20},        // a chain over entry 341
                      Volume{{"-F 12 -s 128", 16384, 63}, 200000, 20},  // 64 KiB clusters
                      Volume{{"-F 16 -s 2 -f 1", 8192}, 150000, 20},    // one FAT
                      Volume{{"-F 16 -s 8", 32768, 2048}, 150000, 20},
                      Volume{{"-F 32 -s 1", 34000}, 150000, 40},        // the root grows by clusters of 16 entries
                      Volume{{"-F 32 -s 2 -f 1", 70000, 2048}, 150000, 40}));

}  // namespace
