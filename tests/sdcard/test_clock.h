// A real-time clock behind the RTCC_ field getters for the time-stamp tests: packed-BCD fields
// the test sets, every read logged, and a change of all fields after a given number of reads
// (the clock ticking on in the middle of a reading).
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace test {

enum Field { seconds, minutes, hours, days, months, years };

struct TestClock {
    std::array<std::uint8_t, 6> fields{0x30, 0x52, 0x08, 0x15, 0x05, 0x24};  // 15/05/24 08:52:30
    std::array<std::uint8_t, 6> next{};  // the fields after the tick
    int tick_after_reads = -1;           // reads before the tick; -1: no tick
    bool seconds_run = false;            // every seconds read gives the next second
    std::string reads;                   // one letter a read: s m h D M Y

    std::uint8_t read(Field field);
};

TestClock& test_clock();  // reset with test_clock() = {}

}  // namespace test
