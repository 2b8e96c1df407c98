// A RAM disk behind the disk interface, for the FAT module's tests: an image in memory, every
// access logged, and faults to inject (no start, write protect, read errors, and every write
// refused from a chosen one on, as when the card is pulled).
#ifndef FAT_TEST_DISK_H
#define FAT_TEST_DISK_H
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace test {

constexpr uint32_t SECTOR = 512;

struct Access {
    char kind;        // 'i' initialize, 's' status, 'r' read, 'w' write, 'x' refused write, 'y' sync, 'c' other ioctl, 't' time
    uint32_t sector;  // sector of a read or write, control code of an ioctl
};

struct TestDisk {
    std::vector<uint8_t> image;         // the disk from sector 0
    uint32_t sectors = 0;               // size of the disk; sectors beyond the image read as zeros
    std::map<uint32_t, std::vector<uint8_t>> beyond;  // sectors written beyond the image
    bool started = false;
    bool fail_start = false;            // disk_initialize reports STA_NOINIT
    bool protect = false;               // STA_PROTECT
    bool fail_reads = false;
    long writes_allowed = -1;           // with >= 0: the writes after that many are refused
    long writes_tried = 0;
    uint32_t fattime = 0;               // get_fattime's answer
    std::vector<Access> log;

    void load(std::vector<uint8_t> bytes);  // a disk of exactly these bytes
    // The same disk as load(pristine), quicker: only the sectors written since are copied back.
    void reload(const std::vector<uint8_t>& pristine);
    void reset_log() { log.clear(); }
    std::vector<uint32_t> written() const;  // sectors written, in order
    long count(char kind) const;
};

// The one drive, as the disk layer has one card.
TestDisk& disk();

// FAT date-time word.
uint32_t fat_time(int year, int month, int day, int hour, int minute, int second);

}  // namespace test

#endif
