// The 24-series EEPROM model on the bus, driven frame by frame: writes and their write cycle,
// page wrap, the dummy write of a random read, sequential reads, address pins and size.
#include <gtest/gtest.h>

#include <vector>

#include "i2c_board.h"
#include "sim/board.h"
#include "sim/devices/eeprom_24xx.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Acks = std::vector<bool>;

class EepromModel : public test::I2cBoard {
protected:
    // The cells from `address` on, read in one sequential read after a dummy write.
    Bytes read(std::size_t address, std::size_t count) {
        return master.read_from(0xA0, {std::uint8_t(address >> 8), std::uint8_t(address & 0xFF)}, count);
    }

    sim::Eeprom24xx& eeprom = bus.attach<sim::Eeprom24xx>("EEPROM");
    test::DirectMaster master{bus};
};

TEST_F(EepromModel, AWriteTakesEffectAfterItsCycleDuringWhichNothingIsAcknowledged) {
    EXPECT_EQ(eeprom.cell(0x0010), 0xFF) << "erased";
    EXPECT_EQ(master.frame({0xA0, 0x00, 0x10, 0xAA}), (Acks{true, true, true, true}));
    EXPECT_TRUE(eeprom.busy());
    wait(4.9e-3);
    EXPECT_EQ(master.frame({0xA0}), (Acks{false})) << "acknowledge polling: busy for 5 ms";
    EXPECT_TRUE(master.read_frame(0xA1, 1).empty()) << "reads are refused as well";
    EXPECT_EQ(eeprom.cell(0x0010), 0xFF) << "the cell changes when the cycle ends";
    wait(0.2e-3);
    EXPECT_FALSE(eeprom.busy());
    EXPECT_EQ(read(0x0010, 1), Bytes{0xAA});
    ASSERT_EQ(eeprom.write_cycles().size(), 1u);
    EXPECT_EQ(eeprom.write_cycles()[0].address, 0x0010u);
    EXPECT_EQ(eeprom.write_cycles()[0].bytes, Bytes{0xAA});
}

TEST_F(EepromModel, APageWriteWrapsInsideItsPage) {
    master.frame({0xA0, 0x00, 0x3E, 1, 2, 3, 4});
    wait(6e-3);
    EXPECT_EQ(read(0x003E, 2), (Bytes{1, 2}));
    EXPECT_EQ(read(0x0000, 2), (Bytes{3, 4})) << "past 0x3F the counter goes back to the page's start";
    EXPECT_EQ(read(0x0040, 1), Bytes{0xFF}) << "the next page is untouched";
}

TEST_F(EepromModel, OnlyAStopAfterDataBytesWrites) {
    // The dummy write: a repeated START instead of a STOP drops the data byte.
    master.frame({0xA0, 0x01, 0x00, 0x55}, false);
    EXPECT_EQ(master.read_frame(0xA1, 1), Bytes{0xFF}) << "nothing written at 0x0100";
    EXPECT_FALSE(eeprom.busy());
    // A STOP after the address bytes only sets the counter, which a current-address read uses.
    eeprom.load(0x0123, {0x42, 0x43});
    master.frame({0xA0, 0x01, 0x23});
    EXPECT_FALSE(eeprom.busy());
    EXPECT_EQ(master.read_frame(0xA1, 2), (Bytes{0x42, 0x43}));
    EXPECT_EQ(eeprom.pointer(), 0x0125u);
    wait(6e-3);
    EXPECT_EQ(eeprom.cell(0x0100), 0xFF);
    EXPECT_TRUE(eeprom.write_cycles().empty());
}

TEST_F(EepromModel, ASequentialReadWrapsAtTheEndOfMemory) {
    eeprom.load(0x7FFF, {0x11});
    eeprom.load(0x0000, {0x22});
    EXPECT_EQ(read(0x7FFF, 2), (Bytes{0x11, 0x22}));
}

TEST_F(EepromModel, AddressBitsAboveTheSizeAreIgnored) {
    auto& small = bus.attach<sim::Eeprom24xx>("SMALL", 3, sim::EepromGeometry{4096, 32, 5e-3});  // 24LC32 at 0x53
    EXPECT_EQ(master.frame({0xA6, 0xF0, 0x10, 0x5A}), (Acks{true, true, true, true}));
    wait(6e-3);
    EXPECT_EQ(small.cell(0x0010), 0x5A);
    EXPECT_EQ(eeprom.cell(0x0010), 0xFF) << "the part at 0x50 was not addressed";
    EXPECT_EQ(master.frame({0xA8}), (Acks{false})) << "nobody at 0x54";
}

TEST_F(EepromModel, AStuckBitReadsItsLevelWhateverIsWritten) {
    eeprom.stick_bit(0x0010, 1, false);
    master.frame({0xA0, 0x00, 0x10, 0xAA});
    wait(6e-3);
    EXPECT_EQ(read(0x0010, 1), Bytes{0xA8});
}

}  // namespace
