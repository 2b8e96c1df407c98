// The card pulled out at every stage of every block the logger's writes send it: when the block's
// start token arrives (between sectors), in the middle of its data, and while it programs (busy).
// fsck.fat finds at most lost clusters or a file shorter than its chain, never a cross-link or a
// damaged directory, and everything written before the last completed f_sync is intact.
#include <gtest/gtest.h>

#include <cstdio>

#include "memory_raw.h"
#include "sd_logger.h"

namespace {

using test::Disk;
using test::DiskFile;
using Stage = sim::SdCard::Stage;
using Type = sim::SdCard::Type;

using test::CardVolume;

const std::string OLD_LOG = test::sample_text(7000, 9);
const std::string KEEP = test::sample_text(3000, 10);
const std::string LONG_KEPT = test::sample_text(1500, 11);
const std::string LOG = test::sample_text(4000, 12);
constexpr std::size_t SYNCS[] = {1500, 3000, 4000};  // the last one is the close
constexpr int NEW_FILES = 2;

// What a run made durable: the data of the last completed sync of each file.
struct Durable {
    bool log_emptied = false;                   // the create-always open went through
    std::size_t log_synced = 0;                 // bytes of the log behind the last completed f_sync
    std::map<std::string, std::string> closed;  // new files closed successfully
    std::map<std::string, std::string> tried;   // every new file with what it was given
    std::size_t close_from = 0, close_to = 0;   // the blocks that the log's f_close wrote
};

std::string new_name(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "NEW%d.TXT", i);
    return name;
}

// The logger's road: start, mount, a create-always log in record pieces with syncs, the close;
// then new files. Results of the writes are not looked at, as a pulled card fails them all.
Durable run_scenario(sim::SdCard& card) {
    Durable d;
    static FATFS fs;
    static FIL f;
    disk_initialize(0);
    if (f_mount(&fs, "", 1) != FR_OK) return d;
    if (f_open(&f, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS) != FR_OK) return d;
    d.log_emptied = true;
    std::size_t at = 0;
    for (std::size_t goal : SYNCS) {
        test::write_pieces(&f, LOG.substr(at, goal - at));
        at = goal;
        const bool closing = goal == SYNCS[2];
        if (closing) d.close_from = card.blocks_received();
        if ((closing ? f_close(&f) : f_sync(&f)) == FR_OK) d.log_synced = goal;
        if (closing) d.close_to = card.blocks_received();
    }
    for (int i = 1; i <= NEW_FILES; i++) {
        const std::string text = test::sample_text(std::size_t(300 * i), 100 + unsigned(i));
        d.tried[new_name(i)] = text;
        if (f_open(&f, new_name(i).c_str(), FA_WRITE | FA_CREATE_NEW) != FR_OK) continue;
        test::write_pieces(&f, text);
        if (f_close(&f) == FR_OK) d.closed[new_name(i)] = text;
    }
    return d;
}

class SdPull : public ::testing::TestWithParam<CardVolume> {};

TEST_P(SdPull, EveryPullLeavesARepairableVolumeWithTheSyncedData) {
    const CardVolume& c = GetParam();
    Disk pristine = test::make_disk(c.volume);
    {
        DiskFile prefill(pristine);
        prefill.put("LOG_1.TXT", OLD_LOG);
        prefill.put("KEEP.TXT", KEEP);
        prefill.put("Long name kept.txt", LONG_KEPT);
        pristine.bytes = prefill.read().bytes;
    }
    const std::vector<std::uint8_t> card_image = test::card_bytes(pristine, c.type);

    // The whole scenario once, to count the blocks it writes.
    std::size_t blocks = 0;
    Durable full;
    {
        test::ImageFile image(card_image);
        test::LoggerBoard lb;
        sim::SdCard& card = lb.attach(c.type, image.path());
        full = run_scenario(card);
        blocks = card.blocks_received();
    }
    ASSERT_EQ(full.log_synced, LOG.size()) << pristine.label;
    ASSERT_EQ(full.closed.size(), std::size_t{NEW_FILES}) << pristine.label;
    ASSERT_LT(full.close_from, full.close_to) << "the log's f_close wrote no block";

    DiskFile file(pristine);
    for (std::size_t block = 1; block <= blocks; ++block) {
        for (Stage stage : {Stage::before_block, Stage::inside_block, Stage::during_busy}) {
            static const char* const stage_names[] = {"when its token came", "inside its data", "while it programmed"};
            const bool in_close = block > full.close_from && block <= full.close_to;
            SCOPED_TRACE(pristine.label + " on " + test::type_name(c.type) + ": pulled at block " + std::to_string(block) +
                         " of " + std::to_string(blocks) + " " + stage_names[static_cast<int>(stage)] +
                         (in_close ? ", inside the log's f_close" : ""));
            test::ImageFile image(card_image);
            Durable d;
            {
                test::LoggerBoard lb;
                sim::SdCard& card = lb.attach(c.type, image.path());
                card.pull_at(block, stage);
                d = run_scenario(card);
                EXPECT_FALSE(card.inserted()) << "the pull did not happen";
            }
            std::vector<std::uint8_t> bytes = image.bytes();
            bytes.resize(pristine.bytes.size());
            const Disk after{std::move(bytes), pristine.volume_start, ""};
            file.write(after);

            const test::ToolRun fsck = file.fsck();
            EXPECT_EQ(test::fsck_faults(fsck.output, test::INTERRUPTION_LEFTOVERS), std::vector<std::string>{}) << fsck.output;
            std::map<std::string, std::string> files = file.files();
            EXPECT_TRUE(files["KEEP.TXT"] == KEEP) << "KEEP.TXT changed: " << files["KEEP.TXT"].size() << " bytes";
            EXPECT_TRUE(files["Long name kept.txt"] == LONG_KEPT) << "the long-named file changed";
            const std::string& log = files["LOG_1.TXT"];
            if (!d.log_emptied) {
                EXPECT_TRUE(log == OLD_LOG || log.empty()) << "the old log is neither intact nor emptied";
            } else {
                EXPECT_GE(log.size(), d.log_synced) << "the log lost synced data";
                EXPECT_TRUE(log == LOG.substr(0, log.size())) << "the log holds other data than was written";
            }
            for (const auto& [name, text] : d.tried) {
                if (d.closed.count(name)) {
                    EXPECT_TRUE(files[name] == text) << name << " was closed but holds " << files[name].size() << " bytes";
                } else if (files.count(name)) {
                    EXPECT_TRUE(files[name] == text.substr(0, files[name].size())) << name << " holds other data";
                }
            }
            if (HasFailure()) return;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cards, SdPull,
                         ::testing::Values(CardVolume{{"-F 12 -s 2", 2048}, Type::sd2},
                                           CardVolume{{"-F 16 -s 1", 8192, 63}, Type::sdhc},
                                           CardVolume{{"-F 32 -s 1", 34000}, Type::sdhc}));

}  // namespace
