// The port module in the edition of the part it is built for (28-pin: ports A and B; 44-pin:
// A, B and C), against the port model.
#include <gtest/gtest.h>

#include "pic_32_bits_module_io.h"
#include "sim/board.h"

// Two steps are needed because # does not expand its argument: STR(TEST_PART) first replaces
// TEST_PART with its value and then quotes it, whereas STR2(TEST_PART) would give the text
// "TEST_PART".
#define STR2(x) #x
#define STR(x) STR2(x)

namespace {

constexpr bool has_port_c = NORVO_PACKAGE_PINS == 44;
// Port codes count from 1 and the ports lie 0x100 apart, so code 2 gives 0xBF886100. Code 0 would
// wrap to 0xBF885F00, so pass real port codes only.
constexpr uint32_t port_base(int code) { return 0xBF886000 + 0x100 * static_cast<uint32_t>(code - 1); }
constexpr uint32_t TRIS = 0x10, PORT = 0x20, LAT = 0x30, CNPU = 0x50, CNPD = 0x60, ANSEL = 0x00;

class IoModule : public ::testing::Test {
protected:
    // board must stay declared before chip: members are initialised in declaration order, and chip
    // is a reference taken from board.
    sim::Board board{sim::part_named(STR(TEST_PART)), 20'000'000};
    sim::Chip& chip = board.chip();
    uint32_t reg(int code, uint32_t offset) { return chip.peek(port_base(code) + offset); }
    int ports() const { return has_port_c ? 3 : 2; }
};

TEST_F(IoModule, AllPortsAsInputsMakesEveryPinADigitalInputWithItsLatchLow) {
    // Outputs with high latches are set up first, so the call under test has to change both
    // registers to pass.
    for (int code = 1; code <= ports(); ++code) {
        IO_set_port_direction(static_cast<__u_int8>(code), 0);
        IO_write_port(static_cast<__u_int8>(code), 0xFFFF);
    }
    IO_set_all_ports_as_inputs();
    for (int code = 1; code <= ports(); ++code) {
        const uint16_t pins = chip.part().implemented[code - 1];
        EXPECT_EQ(reg(code, TRIS), pins) << "port " << code;
        EXPECT_EQ(reg(code, LAT), 0u) << "port " << code;
        EXPECT_EQ(reg(code, ANSEL), 0u) << "port " << code;
    }
}

TEST_F(IoModule, WritesReplaceTheWholeRegister) {
    IO_set_port_direction(2, 0x30);
    EXPECT_EQ(reg(2, TRIS), 0x30u) << "RB4, RB5 inputs; every other pin of port B an output";
    // Two different masks in a row tell replacing from adding: bits merged into the old value
    // would leave 0x3F.
    IO_enable_pull_up_resistors(2, 0x0F);
    IO_enable_pull_up_resistors(2, 0x30);
    EXPECT_EQ(reg(2, CNPU), 0x30u) << "a pull-up mask removes the pull-ups it does not name";
    IO_enable_pull_down_resistors(1, 0x01);
    EXPECT_EQ(reg(1, CNPD), 0x01u);
    IO_write_port(1, 0x13);
    EXPECT_EQ(reg(1, LAT), 0x13u);
}

TEST_F(IoModule, ReadsPinLevelsAndSingleBits) {
    IO_set_all_ports_as_inputs();
    board.pins().set_floating_level(false);
    IO_enable_pull_up_resistors(2, 0x10);  // RB4 high, RB5 low
    EXPECT_EQ(IO_read_port(2) & 0x30, 0x10);
    struct {
        port_size mask;
        port_size expected;
    } cases[] = {{0x30, 1}, {0x10, 1}, {0x20, 0}, {0x00, 0}, {0xFFFF, 1}};
    // The answer is 1 when at least one masked pin is high, so 0x30 gives 1 though RB5 is low, and
    // 0x10 gives 1 rather than 0x10. An empty mask gives 0.
    for (auto c : cases) EXPECT_EQ(IO_read_port_bit(2, c.mask), c.expected) << "mask 0x" << std::hex << c.mask;
}

TEST_F(IoModule, PortCodesThatNameNoPortAreIgnoredAndReadZero) {
    // Every register of every port, before and after; the 28-pin edition must not even touch
    // port C's addresses (the chip model would stop the test on an unimplemented address).
    IO_set_all_ports_as_inputs();
    std::vector<uint32_t> before;
    for (int code = 1; code <= ports(); ++code)
        for (uint32_t off : {TRIS, LAT, CNPU, CNPD, ANSEL}) before.push_back(reg(code, off));
    std::vector<__u_int8> no_port = {0, 4, 255};
    // Code 3 names a real port on the 44-pin part, so it counts as invalid only on the 28-pin one.
    if (!has_port_c) no_port.push_back(3);
    for (__u_int8 code : no_port) {
        // Direction 0 is the opposite of the all-inputs state recorded above, so a write that
        // reached a real port would show in the comparison.
        IO_set_port_direction(code, 0);
        IO_write_port(code, 1);
        IO_enable_pull_up_resistors(code, 0xFFFF);
        IO_enable_pull_down_resistors(code, 0xFFFF);
        EXPECT_EQ(IO_read_port(code), 0) << int(code);
        EXPECT_EQ(IO_read_port_bit(code, 0xFFFF), 0) << int(code);
    }
    std::vector<uint32_t> after;
    for (int code = 1; code <= ports(); ++code)
        for (uint32_t off : {TRIS, LAT, CNPU, CNPD, ANSEL}) after.push_back(reg(code, off));
    EXPECT_EQ(before, after);
}

TEST_F(IoModule, PortCIsThereOnlyOnThe44PinEdition) {
    IO_set_all_ports_as_inputs();
    IO_set_port_direction(3, 0);
    IO_write_port(3, 0x0001);
    if (has_port_c) {
        EXPECT_EQ(reg(3, LAT), 0x0001u);
        EXPECT_TRUE(board.pins().level(sim::pin("RC0")));
        EXPECT_EQ(IO_read_port(3) & 1, 1);
    } else {
        EXPECT_EQ(IO_read_port(3), 0);
    }
}

}  // namespace
