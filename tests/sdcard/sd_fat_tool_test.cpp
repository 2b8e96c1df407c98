// Files written as the data logger writes them, through the FAT module, the disk layer and the SD
// card model, onto volumes made by mkfs.fat, then read back by the real tools: fsck.fat finds
// nothing to repair, and mtools sees the names, sizes, contents and the clock's time stamps.
#include <gtest/gtest.h>

#include <sstream>

#include "memory_raw.h"
#include "sd_logger.h"

namespace {

using test::Disk;
using test::DiskFile;
using Type = sim::SdCard::Type;

using test::CardVolume;

// Every FAT type with and without a partition table and several cluster sizes, on every card type.
const CardVolume card_volumes[] = {
    {{"-F 12 -s 1", 2048}, Type::sdhc},
    {{"-F 12 -s 4", 4096, 63}, Type::sd1},
    {{"-F 16 -s 1 -f 1", 8192}, Type::sd2},
    {{"-F 16 -s 2", 8192, 63}, Type::mmc},
    {{"-F 16 -s 8", 16384, 2048}, Type::sdhc},
    {{"-F 32 -s 1", 34000}, Type::sd2},
    {{"-F 32 -s 1 -f 1", 34000, 2048}, Type::sdhc},
};

const std::string HEADER = "Date   Time   Acc_X   Acc_Y   Acc_Z   Gyro_X   Gyro_Y   Gyro_Z\n";

std::uint32_t entry_word(const std::vector<std::uint8_t>& e, std::size_t at) {
    return static_cast<std::uint32_t>(e.at(at) | e.at(at + 1) << 8);
}

// The listing line of a file: name, extension, size, date and time as mdir shows them.
std::string listing(const DiskFile& file, const std::string& name, const std::string& ext) {
    std::istringstream lines(file.mtool("mdir", "::").output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string n, e, size, date, time;
        if (fields >> n >> e >> size >> date >> time && n == name && e == ext) return size + " " + date + " " + time;
    }
    return "<not listed>";
}

class SdFatTools : public ::testing::TestWithParam<CardVolume> {};

TEST_P(SdFatTools, ToolsReadBackWhatTheLoggerWroteThroughTheCard) {
    const CardVolume& c = GetParam();
    Disk made = test::make_disk(c.volume);
    SCOPED_TRACE(made.label);
    const std::string old_log = test::sample_text(9000, 1), kept = test::sample_text(1800, 2);
    {
        DiskFile prefill(made);
        prefill.put("LOG_1.TXT", old_log);
        prefill.put("Long name kept.txt", kept);
        made.bytes = prefill.read().bytes;
    }
    test::ImageFile image(test::card_bytes(made, c.type));
    test::LoggerBoard lb;
    sim::SdCard& card = lb.attach(c.type, image.path());

    // The logger starts the card itself, then mounts (which starts it again).
    ASSERT_EQ(disk_initialize(0), 0);
    FATFS fs;
    FIL file;
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    const std::uint32_t before_open = test::fat_time_of(lb.rtc.calendar());
    ASSERT_EQ(f_open(&file, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    const std::uint32_t after_open = test::fat_time_of(lb.rtc.calendar());
    const std::string log = HEADER + test::sample_text(7000, 3);
    ASSERT_TRUE(test::write_pieces(&file, log.substr(0, 3000)));
    ASSERT_EQ(f_sync(&file), FR_OK);
    lb.chip.clock().advance(lb.chip.cycles(3.0));  // the clock moves on before the file is closed
    ASSERT_TRUE(test::write_pieces(&file, log.substr(3000)));
    const std::uint32_t before_close = test::fat_time_of(lb.rtc.calendar());
    ASSERT_EQ(f_close(&file), FR_OK);
    const std::uint32_t after_close = test::fat_time_of(lb.rtc.calendar());

    const std::string second = test::sample_text(1500, 4);
    ASSERT_EQ(f_open(&file, "Log_2.txt", FA_WRITE | FA_CREATE_NEW), FR_OK);
    ASSERT_TRUE(test::write_pieces(&file, second));
    ASSERT_EQ(f_close(&file), FR_OK);
    EXPECT_EQ(f_open(&file, "Log_2.txt", FA_WRITE | FA_CREATE_NEW), FR_EXIST);
    card.settle();

    // Nothing was written beyond the volume, into the card's padding.
    std::vector<std::uint8_t> bytes = image.bytes();
    EXPECT_TRUE(std::all_of(bytes.begin() + static_cast<long>(made.bytes.size()), bytes.end(), [](std::uint8_t b) { return b == 0; }));
    bytes.resize(made.bytes.size());
    const Disk after{bytes, made.volume_start, made.label};
    DiskFile check(after);

    const test::ToolRun fsck = check.fsck();
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    EXPECT_EQ(test::fsck_faults(fsck.output), std::vector<std::string>{}) << fsck.output;
    std::map<std::string, std::string> files = check.files();
    EXPECT_EQ(files.size(), 3u);
    EXPECT_TRUE(files["LOG_1.TXT"] == log) << "LOG_1.TXT holds " << files["LOG_1.TXT"].size() << " bytes";
    EXPECT_TRUE(files["LOG_2.TXT"] == second) << "LOG_2.TXT holds " << files["LOG_2.TXT"].size() << " bytes";
    EXPECT_TRUE(files["Long name kept.txt"] == kept) << "the long-named file changed";

    // The clock's time stamps: created at the open, written at the close (as the clock read then).
    EXPECT_EQ(listing(check, "LOG_1", "TXT"), std::to_string(log.size()) + " 2024-05-15 8:52");
    EXPECT_EQ(listing(check, "LOG_2", "TXT"), std::to_string(second.size()) + " 2024-05-15 8:52");
    const std::vector<std::uint8_t> entry = test::root_entry(after, "LOG_1   TXT");
    ASSERT_EQ(entry.size(), 32u);
    const std::uint32_t created = entry_word(entry, 16) << 16 | entry_word(entry, 14);
    const std::uint32_t written = entry_word(entry, 24) << 16 | entry_word(entry, 22);
    EXPECT_TRUE(created == before_open || created == after_open) << std::hex << created << " " << before_open;
    EXPECT_TRUE(written == before_close || written == after_close) << std::hex << written << " " << before_close;
    EXPECT_GT(written, created) << "the write time is the close's, three seconds and more later";
}

INSTANTIATE_TEST_SUITE_P(Cards, SdFatTools, ::testing::ValuesIn(card_volumes));

}  // namespace
