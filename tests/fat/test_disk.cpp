// The RAM disk of the FAT tests, implementing the disk interface and get_fattime.
#include "test_disk.h"

#include <cstring>

#include "diskio.h"
#include "ff.h"

namespace test {

// Built on first call and shared by the interface functions below, so contents, faults and log
// carry over from one test to the next until load or reload.
TestDisk& disk() {
    static TestDisk d;
    return d;
}

// Assigning a fresh TestDisk also clears the log, the faults and started, so the disk must be
// initialized again before it reads or writes.
void TestDisk::load(std::vector<uint8_t> bytes) {
    *this = TestDisk{};
    image = std::move(bytes);
    sectors = static_cast<uint32_t>(image.size() / SECTOR);
    fattime = fat_time(2024, 5, 15, 8, 52, 30);
}

// Depends on the log naming each sector written since pristine was loaded: after reset_log,
// earlier writes would stay in the image.
void TestDisk::reload(const std::vector<uint8_t>& pristine) {
    if (image.size() != pristine.size() || !beyond.empty()) {
        load(pristine);
        return;
    }
    // Moved out first because load({}) below replaces the image, and the log must be walked before
    // that call empties it.
    std::vector<uint8_t> kept = std::move(image);
    for (const Access& a : log) {
        if (a.kind == 'w') std::memcpy(kept.data() + size_t(a.sector) * SECTOR, pristine.data() + size_t(a.sector) * SECTOR, SECTOR);
    }
    load({});
    image = std::move(kept);
    sectors = static_cast<uint32_t>(image.size() / SECTOR);
}

// Refused writes ('x') are left out, and a sector written twice appears twice.
std::vector<uint32_t> TestDisk::written() const {
    std::vector<uint32_t> out;
    for (const Access& a : log) {
        if (a.kind == 'w') out.push_back(a.sector);
    }
    return out;
}

long TestDisk::count(char kind) const {
    long n = 0;
    for (const Access& a : log) n += a.kind == kind;
    return n;
}

// Date in the high half, time in the low, seconds in steps of two: 2024-05-15 08:52:30 gives
// 0x58AF468F, and second 31 gives the same.
uint32_t fat_time(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<uint32_t>(year - 1980) << 25 | static_cast<uint32_t>(month) << 21 |
           static_cast<uint32_t>(day) << 16 | static_cast<uint32_t>(hour) << 11 |
           static_cast<uint32_t>(minute) << 5 | static_cast<uint32_t>(second / 2);
}

}  // namespace test

using test::disk;

extern "C" {

DSTATUS disk_initialize(BYTE) {
    disk().log.push_back({'i', 0});
    disk().started = !disk().fail_start;
    return static_cast<DSTATUS>((disk().started ? 0 : STA_NOINIT) | (disk().protect ? STA_PROTECT : 0));
}

DSTATUS disk_status(BYTE drv) {
    disk().log.push_back({'s', 0});
    if (drv != 0) return STA_NOINIT;
    return static_cast<DSTATUS>((disk().started ? 0 : STA_NOINIT) | (disk().protect ? STA_PROTECT : 0));
}

DRESULT disk_read(BYTE pdrv, BYTE* buff, DWORD sector, UINT count) {
    test::TestDisk& d = disk();
    if (pdrv != 0 || count == 0) return RES_PARERR;
    if (!d.started) return RES_NOTRDY;
    for (UINT i = 0; i < count; i++) {
        uint32_t s = sector + i;
        // Logged before the checks, so a failing read counts as 'r' too.
        d.log.push_back({'r', s});
        if (d.fail_reads || s >= d.sectors) return RES_ERROR;
        BYTE* to = buff + i * test::SECTOR;
        auto far = d.beyond.find(s);
        if (far != d.beyond.end()) {
            std::memcpy(to, far->second.data(), test::SECTOR);
        } else if (uint64_t(s + 1) * test::SECTOR <= d.image.size()) {
            std::memcpy(to, d.image.data() + uint64_t(s) * test::SECTOR, test::SECTOR);
        } else {
            // In range but neither in the image nor written: a small image can stand for a much
            // larger disk once sectors is raised.
            std::memset(to, 0, test::SECTOR);
        }
    }
    return RES_OK;
}

DRESULT disk_write(BYTE pdrv, const BYTE* buff, DWORD sector, UINT count) {
    test::TestDisk& d = disk();
    if (pdrv != 0 || count == 0) return RES_PARERR;
    if (!d.started) return RES_NOTRDY;
    if (d.protect) return RES_WRPRT;
    for (UINT i = 0; i < count; i++) {
        uint32_t s = sector + i;
        // With writes_allowed 3, the tries numbered 0 to 2 pass and the fourth is refused. Refused
        // tries count as well, so the later ones fail too.
        bool refused = d.writes_allowed >= 0 && d.writes_tried >= d.writes_allowed;
        d.writes_tried++;
        if (refused || s >= d.sectors) {
            d.log.push_back({'x', s});
            // Sectors of this call already copied stay written, so a multi-sector write can end
            // half done.
            return RES_ERROR;
        }
        d.log.push_back({'w', s});
        const BYTE* from = buff + i * test::SECTOR;
        if (uint64_t(s + 1) * test::SECTOR <= d.image.size()) {
            std::memcpy(d.image.data() + uint64_t(s) * test::SECTOR, from, test::SECTOR);
        } else {
            d.beyond[s].assign(from, from + test::SECTOR);
        }
    }
    return RES_OK;
}

DRESULT disk_ioctl(BYTE drv, BYTE ctrl, void*) {
    if (drv != 0) return RES_PARERR;
    // Only sync succeeds; other codes are logged as 'c' with their number and get RES_PARERR.
    disk().log.push_back({ctrl == CTRL_SYNC ? 'y' : 'c', ctrl});
    if (!disk().started) return RES_NOTRDY;
    return ctrl == CTRL_SYNC ? RES_OK : RES_PARERR;
}

DWORD get_fattime(void) {
    disk().log.push_back({'t', 0});
    return disk().fattime;
}

}  // extern "C"
