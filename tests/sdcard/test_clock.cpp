// The RTCC_ field getters of the test clock.
#include "test_clock.h"

#include "rtcc.h"

namespace test {

// One instance serves all the getters, so settings and the read log last from test to test until
// reset.
TestClock& test_clock() {
    static TestClock clock;
    return clock;
}

std::uint8_t TestClock::read(Field field) {
    // Checked before this read is logged: with 2, two reads see the old fields and the third the
    // new.
    if (tick_after_reads >= 0 && static_cast<int>(reads.size()) == tick_after_reads) fields = next;
    reads += "smhDMY"[field];
    if (field == seconds && seconds_run) {
        // Steps before returning, so 0x39 reads as 0x40; 0x59 wraps to 0x00 without a carry into
        // minutes.
        const int next_second = ((fields[seconds] >> 4) * 10 + (fields[seconds] & 0x0F) + 1) % 60;
        fields[seconds] = static_cast<std::uint8_t>((next_second / 10) << 4 | next_second % 10);
    }
    return fields[field];
}

}  // namespace test

using test::test_clock;
__u_int8 RTCC_get_seconds(void) { return test_clock().read(test::seconds); }
__u_int8 RTCC_get_minutes(void) { return test_clock().read(test::minutes); }
__u_int8 RTCC_get_hours(void) { return test_clock().read(test::hours); }
__u_int8 RTCC_get_days(void) { return test_clock().read(test::days); }
__u_int8 RTCC_get_months(void) { return test_clock().read(test::months); }
__u_int8 RTCC_get_years(void) { return test_clock().read(test::years); }
