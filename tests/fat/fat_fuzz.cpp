// libFuzzer target: mount, open, write and close on mutated volume images. The input is the start
// of a 64 MiB disk (the rest reads as zeros). Besides the sanitizers' checks: sector 0 (a partition
// table or the boot sector) is never written, and the disk traffic of one input is bounded.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "ff.h"
#include "test_disk.h"

using test::disk;

namespace {

constexpr uint32_t DISK_SECTORS = 131072;
constexpr size_t MAX_ACCESSES = 400000;

void write_text(FIL* f, size_t length, unsigned seed) {
    char piece[62];
    UINT bw;
    for (size_t done = 0, n = 1; done < length; done += n, n = n % 62 + 1) {
        for (size_t i = 0; i < n; i++) piece[i] = static_cast<char>('A' + (seed + done + i) % 26);
        if (f_write(f, piece, static_cast<UINT>(n), &bw) != FR_OK || bw != n) return;
    }
}

void check_disk() {
    if (disk().log.size() > MAX_ACCESSES) std::abort();  // a walk that is not bounded
    for (const test::Access& a : disk().log) {
        if (a.kind == 'w' && a.sector == 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> image(data, data + size);
    image.resize((size + test::SECTOR - 1) / test::SECTOR * test::SECTOR, 0);
    disk().load(std::move(image));
    disk().sectors = DISK_SECTORS;

    static FATFS fs;
    static FIL f;
    if (f_mount(&fs, "", 1) != FR_OK) return 0;
    if (f_open(&f, "Log_1.txt", FA_READ | FA_WRITE | FA_CREATE_ALWAYS) == FR_OK) {
        write_text(&f, 1500, 1);
        f_sync(&f);
        write_text(&f, 700, 2);
        f_close(&f);
    }
    if (f_open(&f, "A.TXT", FA_WRITE) == FR_OK) {
        write_text(&f, 900, 3);
        f_close(&f);
    }
    if (f_open(&f, "SUB/NEW.TXT", FA_WRITE | FA_CREATE_NEW) == FR_OK) {
        write_text(&f, 600, 4);
        f_close(&f);
    }
    if (f_open(&f, "../B.TXT", FA_READ) == FR_OK) f_close(&f);
    check_disk();
    return 0;
}
