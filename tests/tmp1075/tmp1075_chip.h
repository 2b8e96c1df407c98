// The TMP1075 as the shared tests of 16-bit register sensors see it (word_sensor_fixture.h): its
// model on I2C2, the driver's operations, and the words they move.
#pragma once
#include <vector>

#include "word_sensor_fixture.h"
#include "tmp1075.h"
#include "sim/devices/tmp1075.h"

struct Tmp1075Chip {
    using Model = sim::Tmp1075;
    static constexpr std::uint8_t address = 0x49;  // A0 to VDD, so an unshifted or fixed address shows
    static constexpr __u_int16 power_up_configuration = 0x00FF;
    static constexpr __u_int8 identity_register = 0x0F;
    static constexpr __u_int16 identity = 0x7500;
    static void initialize(__u_int16 khz) { TMP1075_initialize(khz); }
    static __s_int8 set_register(__u_int8 a, __u_int8 r, __u_int16 v) { return TMP1075_set_register(a, r, v); }
    static __s_int8 get_register(__u_int8 a, __u_int8 r, __u_int16* v) { return TMP1075_get_register(a, r, v); }
    static std::vector<test::Write> writes() {
        return {
            {"configuration", [] { return TMP1075_configuration(address, 0x6000); }, 0x01, 0x6000},
            {"high limit of -5 °C", [] { return TMP1075_set_high_limit(address, -5); }, 0x03, 0xFB00},
            {"low limit of 22 °C", [] { return TMP1075_set_low_limit(address, 22); }, 0x02, 0x1600},
            {"high limit of 200 °C", [] { return TMP1075_set_high_limit(address, 200); }, 0x03, 0x7F00},
            {"any register", [] { return TMP1075_set_register(address, 0x02, 0x1230); }, 0x02, 0x1230},
        };
    }
    static std::vector<test::Reading> readings() { return {{0xE700, -25}, {0x1900, 25}, {0x19F0, 25}, {0xFF80, -1}}; }
    static double read(__s_int8* status) {
        __s_int16 degrees = 99;
        *status = TMP1075_get_temperature(address, &degrees);
        return degrees;
    }
};

