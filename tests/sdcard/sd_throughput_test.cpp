// The throughput figure: a 1 MiB file written through the FAT module, the disk layer and the SD
// card model with no programming time, in virtual time, against the SPI line rate at the link's
// fast divisor (1.6 MHz at the logger's 32 MHz: 200 000 bytes a second). Printed per volume,
// with how many bytes crossed the bus per byte of file data; the file is checked by the tools.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "memory_raw.h"
#include "sd_logger.h"

namespace {

using Type = sim::SdCard::Type;

struct Volume {
    const char* mkfs;
    std::uint64_t mib;  // card and volume size
    const char* what;
};
void PrintTo(const Volume& v, std::ostream* out) { *out << v.what; }

constexpr std::size_t FILE_BYTES = 1u << 20;
constexpr double LINE_RATE = 1.6e6 / 8;  // bytes a second at divisor 9

std::uint64_t bus_bytes(const sim::SpiBus& bus) {
    std::ostringstream report;
    bus.report(report);  // "spi SPI1 bytes <n> ..."
    std::string kind, name, label;
    std::uint64_t n = 0;
    std::istringstream(report.str()) >> kind >> name >> label >> n;
    return n;
}

class Throughput : public ::testing::TestWithParam<Volume> {};

TEST_P(Throughput, OneMebibyteFileAgainstTheLineRate) {
    const Volume& v = GetParam();
    // A sparse card image formatted in place, as large as a real card of this layout needs.
    test::ImageFile image(v.mib * 2048);
    const test::ToolRun mkfs = test::shell(std::string("mkfs.fat --invariant -i 12345678 ") + v.mkfs + " " + image.path());
    ASSERT_EQ(mkfs.status, 0) << mkfs.output;
    test::LoggerBoard lb;
    sim::SdCard::Timing timing;
    timing.program_time = 0;
    timing.stop_busy = 0;
    sim::SdCard& card = lb.attach(Type::sdhc, image.path(), timing);

    ASSERT_EQ(disk_initialize(0), 0);
    FATFS fs;
    FIL file;
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    const std::string data = test::sample_text(FILE_BYTES, 7);
    const sim::Cycles began = lb.chip.now();
    const std::uint64_t bytes_before = bus_bytes(lb.spi);
    const std::size_t blocks_before = card.blocks_received();
    ASSERT_EQ(f_open(&file, "BIG.TXT", FA_WRITE | FA_CREATE_NEW), FR_OK);
    for (std::size_t at = 0; at < FILE_BYTES; at += 4096) {
        UINT written = 0;
        ASSERT_EQ(f_write(&file, data.data() + at, 4096, &written), FR_OK);
        ASSERT_EQ(written, 4096u);
        lb.spi.clear_log();  // the log of a megabyte would only take memory
    }
    ASSERT_EQ(f_close(&file), FR_OK);
    const double seconds = lb.chip.seconds(lb.chip.now() - began);
    const std::uint64_t on_bus = bus_bytes(lb.spi) - bytes_before;
    const std::size_t blocks = card.blocks_received() - blocks_before;

    const double rate = FILE_BYTES / seconds;
    std::printf("throughput %-34s %7.0f B/s  %5.1f %% of the line rate; %zu blocks written for %zu of data, "
                "%.3f bus bytes per data byte, %.2f us per bus byte (line: 5.00)\n",
                v.what, rate, 100 * rate / LINE_RATE, blocks, FILE_BYTES / 512, double(on_bus) / FILE_BYTES,
                1e6 * seconds / double(on_bus));
    RecordProperty("bytes_per_second", static_cast<int>(rate));
    RecordProperty("percent_of_line_rate", static_cast<int>(100 * rate / LINE_RATE));
    // FAT and directory sectors go to the card only when needed, not with every data sector:
    // even with a cluster a sector, far fewer blocks than data sectors are not file data.
    EXPECT_LT(blocks, FILE_BYTES / 512 * 106 / 100) << "more than 6 % of the blocks were not file data";

    card.settle();
    test::ToolRun fsck = test::shell("LC_ALL=C fsck.fat -n " + image.path());
    EXPECT_EQ(fsck.status, 0) << fsck.output;
    test::ToolRun listing = test::shell("MTOOLS_SKIP_CHECK=1 MTOOLSRC=/dev/null mdir -i " + image.path() + " ::BIG.TXT");
    EXPECT_NE(listing.output.find("1048576"), std::string::npos) << listing.output;
}

INSTANTIATE_TEST_SUITE_P(Volumes, Throughput,
                         ::testing::Values(Volume{"-F 32 -s 64", 2100, "FAT32, 32 KiB clusters (SDHC layout)"},
                                           Volume{"-F 16 -s 8", 32, "FAT16, 4 KiB clusters"},
                                           Volume{"-F 32 -s 1", 34, "FAT32, 512-byte clusters"}));

}  // namespace
