// The data logger's modules as its image builds them: the speed its I2C buses get when the
// drivers ask for 400 kHz, on the board's 32 MHz peripheral clock. The LSM6DSM and the MCP7940
// accept at most 400 kHz.
#include <gtest/gtest.h>

#include <cstdint>

#include "pic_32_bits_module_i2c.h"
#include "sim/board.h"

namespace {

// SCL of a divider, from the chip's rule BRG = (1 / (2 x Fscl) - Tpgd) x Fpb - 2, with the
// 104 ns of the pulse gobbler.
double scl_hz(std::uint32_t brg, double fpb) { return 1.0 / (2.0 * ((brg + 2.0) / fpb + 104e-9)); }

TEST(LoggerBusSpeed, BothI2cBusesRunAt400kHzOrLessOnThe32MHzBoard) {
    constexpr double fpb = 32e6;
    sim::Board board(sim::Part::PIC32MX150F128D, static_cast<std::uint32_t>(fpb));
    I2C1_open(I2C_slew_rate_on);
    I2C1_baud_rate(400);  // as LSM6DSM_initialize(0x6A, 400)
    I2C2_open(I2C_slew_rate_on);
    I2C2_baud_rate(400);  // as RTCC_initialize(400)
    for (const std::uint32_t brg_address : {0xBF805040u, 0xBF805140u}) {
        const double scl = scl_hz(board.chip().peek(brg_address) & 0xFFF, fpb);
        EXPECT_LE(scl, 400e3) << std::hex << brg_address;
        EXPECT_GE(scl, 350e3) << std::hex << brg_address;
    }
}

}  // namespace
