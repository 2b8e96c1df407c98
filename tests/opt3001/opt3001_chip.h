// The OPT3001 as the shared tests of 16-bit register sensors see it (word_sensor_fixture.h): its
// model on I2C2, the driver's operations, and the words they move.
#pragma once
#include <vector>

#include "word_sensor_fixture.h"
#include "opt3001.h"
#include "sim/devices/opt3001.h"

struct Opt3001Chip {
    using Model = sim::Opt3001;
    static constexpr std::uint8_t address = 0x45;  // ADDR to VDD, so an unshifted or fixed address shows
    static constexpr __u_int16 power_up_configuration = 0xC810;
    static constexpr __u_int8 identity_register = 0x7F;
    static constexpr __u_int16 identity = 0x3001;
    static void initialize(__u_int16 khz) { OPT3001_initialize(khz); }
    static __s_int8 set_register(__u_int8 a, __u_int8 r, __u_int16 v) { return OPT3001_set_register(a, r, v); }
    static __s_int8 get_register(__u_int8 a, __u_int8 r, __u_int16* v) { return OPT3001_get_register(a, r, v); }
    static std::vector<test::Write> writes() {
        return {
            {"configuration", [] { return OPT3001_configuration(address, 0xC500); }, 0x01, 0xC500},
            {"high limit of 1000 lux", [] { return OPT3001_set_high_limit(address, 1000); }, 0x03, 0x5C35},
            {"low limit of 50 lux", [] { return OPT3001_set_low_limit(address, 50); }, 0x02, 0x19C4},
            {"any register", [] { return OPT3001_set_register(address, 0x02, 0x1234); }, 0x02, 0x1234},
        };
    }
    static std::vector<test::Reading> readings() {
        return {{0x5C35, 1000.0f}, {0x0FFF, 40.95f}, {0xBFFF, 83865.6f}, {0x0000, 0.0f}};
    }
    static double read(__s_int8* status) {
        float lux = 123.0f;
        *status = OPT3001_get_lux(address, &lux);
        return lux;
    }
};

