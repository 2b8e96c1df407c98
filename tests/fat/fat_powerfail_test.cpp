// Writes interrupted at every disk write, as when the card is pulled: what fsck.fat finds is at
// most lost clusters or a file shorter than its data, never a cross-link or a damaged
// directory, and everything written before the last completed f_sync is intact.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <algorithm>

#include "fat_tools.h"
#include "ff.h"
#include "test_disk.h"

using namespace test;

namespace {

struct Volume {
    VolumeSpec disk;
    int new_files;       // files created after the log (enough on FAT32 to make the root grow)
    uint32_t pad_bytes;  // a file put there first, so that the log's clusters start behind it
};
void PrintTo(const Volume& v, std::ostream* os) { PrintTo(v.disk, os); }

// What a run of the scenario made durable: the data of the last completed sync of each file.
struct Durable {
    std::string log_text;                       // everything the log was given
    size_t log_synced = 0;                      // bytes of it behind the last completed f_sync
    bool log_emptied = false;                   // the create-always open went through
    std::map<std::string, std::string> closed;  // new files closed successfully
    std::map<std::string, std::string> tried;   // every new file with what it was given
};

const std::string OLD_LOG = sample_text(7000, 9);
const std::string KEEP = sample_text(3000, 10);
const std::string LONG_KEPT = sample_text(1500, 11);

// The logger's pattern: pieces of 1 to 62 bytes, a sync now and then, a close at the end; and
// then a few new files. Results are not looked at, as a pulled card gives errors everywhere.
Durable run_scenario(int new_files) {
    Durable d;
    static FATFS fs;
    static FIL f;
    if (f_mount(&fs, "", 1) != FR_OK) return d;
    if (f_open(&f, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) return d;
    d.log_emptied = true;
    d.log_text = sample_text(6800, 12);
    size_t at = 0;
    UINT bw;
    for (size_t goal : {3000u, 5500u, 6800u}) {
        for (unsigned piece = 1; at < goal; piece = piece % 62 + 1) {
            UINT n = static_cast<UINT>(std::min<size_t>(piece, goal - at));
            f_write(&f, d.log_text.data() + at, n, &bw);
            at += n;
        }
        FRESULT res = goal == 6800 ? f_close(&f) : f_sync(&f);
        if (res == FR_OK) d.log_synced = goal;
    }
    for (int i = 1; i <= new_files; i++) {
        char name[16];
        std::snprintf(name, sizeof name, "B%02d.TXT", i);
        std::string text = sample_text(size_t(90 * i), 100 + unsigned(i));
        d.tried[name] = text;
        if (f_open(&f, name, FA_WRITE | FA_CREATE_NEW) != FR_OK) continue;
        f_write(&f, text.data(), static_cast<UINT>(text.size()), &bw);
        if (f_close(&f) == FR_OK) d.closed[name] = text;
    }
    return d;
}

class PowerFail : public ::testing::TestWithParam<Volume> {};

TEST_P(PowerFail, EveryInterruptionLeavesARepairableVolume) {
    const Volume& v = GetParam();
    Disk pristine = make_disk(v.disk);
    {
        DiskFile prefill(pristine);
        if (v.pad_bytes) prefill.put("PAD.BIN", std::string(v.pad_bytes, 'p'));
        prefill.put("LOG_1.TXT", OLD_LOG);
        prefill.put("KEEP.TXT", KEEP);
        prefill.put("Long name kept.txt", LONG_KEPT);
        pristine = prefill.read();
    }
    // The whole scenario once, to count its writes.
    disk().load(pristine.bytes);
    Durable full = run_scenario(v.new_files);
    ASSERT_EQ(full.log_synced, 6800u) << pristine.label;
    ASSERT_EQ(full.closed.size(), size_t(v.new_files)) << pristine.label;
    long writes = disk().writes_tried;

    DiskFile file(pristine);
    for (long allowed = 0; allowed <= writes; allowed++) {
        SCOPED_TRACE(pristine.label + ", writes refused from number " + std::to_string(allowed + 1) + " of " +
                     std::to_string(writes));
        disk().reload(pristine.bytes);
        disk().writes_allowed = allowed;
        Durable d = run_scenario(v.new_files);
        Disk after{std::move(disk().image), pristine.volume_start, ""};
        file.write(after);

        ToolRun fsck = file.fsck();
        EXPECT_EQ(fsck_faults(fsck.output, INTERRUPTION_LEFTOVERS), std::vector<std::string>{}) << fsck.output;
        // A count in FSInfo is the FAT's own count, before fsck takes back the lost clusters.
        Layout l = layout_of(after);
        if (l.fat_bits == 32) {
            uint32_t count = after.bytes[size_t(l.fsinfo) * 512 + 488] | after.bytes[size_t(l.fsinfo) * 512 + 489] << 8 |
                             after.bytes[size_t(l.fsinfo) * 512 + 490] << 16 |
                             uint32_t(after.bytes[size_t(l.fsinfo) * 512 + 491]) << 24;
            if (count != 0xFFFFFFFF) {
                EXPECT_EQ(count, count_free_clusters(after, l)) << "FSInfo free count";
            }
        }

        std::map<std::string, std::string> files = file.files();
        EXPECT_TRUE(files["KEEP.TXT"] == KEEP) << "KEEP.TXT changed: " << files["KEEP.TXT"].size() << " bytes";
        EXPECT_TRUE(files["Long name kept.txt"] == LONG_KEPT) << "the long-named file changed";
        const std::string& log = files["LOG_1.TXT"];
        if (!d.log_emptied && allowed == 0) {
            EXPECT_TRUE(log == OLD_LOG) << "the old log is not intact before its entry is emptied";
        } else {
            EXPECT_GE(log.size(), d.log_synced) << "the log lost synced data";
            EXPECT_TRUE(log == full.log_text.substr(0, log.size())) << "the log holds other data than was written";
        }
        for (const auto& [name, text] : d.tried) {
            if (d.closed.count(name)) {
                EXPECT_TRUE(files[name] == text) << name << " was closed but holds " << files[name].size() << " bytes";
            } else if (files.count(name)) {
                EXPECT_TRUE(files[name] == text.substr(0, files[name].size())) << name << " holds other data than was written";
            }
        }
        disk().image = std::move(after.bytes);
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Volumes, PowerFail,
                         ::testing::Values(Volume{{"-F 12 -s 2", 2048}, 3, 0},
                                           // the log's clusters around FAT12 entries 341 and 682, which straddle two sectors
                                           Volume{{"-F 12 -s 1", 1024}, 3, 330 * 512},
                                           Volume{{"-F 12 -s 1", 1024, 16}, 3, 670 * 512},
                                           Volume{{"-F 16 -s 1 -f 1", 8192, 63}, 3, 0},
                                           Volume{{"-F 16 -s 4", 16384, 2048}, 3, 0}, Volume{{"-F 32 -s 1", 34000}, 18, 0},
                                           Volume{{"-F 32 -s 1 -f 1", 34000, 2048}, 3, 0}));

}  // namespace
