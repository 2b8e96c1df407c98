// Files written through the FAT module onto volumes made by mkfs.fat, then read back by the real
// tools: fsck.fat finds nothing to repair and mtools sees the names, sizes, contents and times.
#include <gtest/gtest.h>

#include "fat_tools.h"
#include "ff.h"
#include "test_disk.h"

using namespace fat_test;

namespace {

struct Volume {
    const char* mkfs;
    uint32_t kib;
    uint32_t volume_start;
};

class ToolCheck : public ::testing::TestWithParam<Volume> {};

TEST_P(ToolCheck, Explore) {
    Disk d = make_disk(GetParam().mkfs, GetParam().kib, GetParam().volume_start);
    disk().load(d.bytes);
    FATFS fs;
    FIL f;
    ASSERT_EQ(f_mount(&fs, "", 1), FR_OK);
    ASSERT_EQ(f_open(&f, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS), FR_OK);
    std::string text = sample_text(300000, 1);
    UINT bw;
    for (size_t at = 0; at < text.size(); at += 1000) {
        UINT n = static_cast<UINT>(std::min<size_t>(1000, text.size() - at));
        ASSERT_EQ(f_write(&f, text.data() + at, n, &bw), FR_OK);
        ASSERT_EQ(bw, n);
    }
    ASSERT_EQ(f_close(&f), FR_OK);
    d.bytes = disk().image;
    DiskFile file(d);
    ToolRun r = file.fsck();
    EXPECT_EQ(r.status, 0) << r.output;
    std::cout << r.output << file.mtool("mdir", "-a ::").output;
    EXPECT_EQ(file.mtype("LOG_1.TXT"), text);
}

INSTANTIATE_TEST_SUITE_P(Volumes, ToolCheck,
                         ::testing::Values(Volume{"-F 12 -s 1", 1024, 0}, Volume{"-F 16 -s 4", 16384, 2048},
                                           Volume{"-F 32 -s 1", 66000, 0}));

}  // namespace
