// The ST7565 model on its own: two-byte commands, addressing, the reset pin and the reset
// command, and the glass's orderings.
#include <gtest/gtest.h>

#include <fstream>
#include <initializer_list>

#include "sim/devices/st7565.h"
#include "sim/spi_bus.h"

namespace {

// Feeds the model as if the SPI bus delivered bytes; A0 is set from the pin each time.
class St7565Model : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    sim::St7565& lcd = board.add<sim::St7565>("GLCD");

    void SetUp() override { board.pins().drive(sim::pin("RC3"), sim::Drive::high); }
    void send(bool data, std::initializer_list<uint8_t> bytes) {
        board.pins().drive(sim::pin("RC6"), data ? sim::Drive::high : sim::Drive::low);
        for (uint8_t b : bytes) spi_device().exchange(b, {});
    }
    sim::SpiDevice& spi_device() { return board.part_as<sim::SpiDevice>("GLCD-spi"); }
};

TEST_F(St7565Model, PowersUpWithAPatternAndTheDisplayOff) {
    EXPECT_EQ(lcd.ram(0, 0), sim::St7565::power_up_pattern);
    EXPECT_FALSE(lcd.display_on());
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 0);
}

TEST_F(St7565Model, SecondByteOfAVolumeCommandIsNotAColumn) {
    send(false, {0x81, 0x12, 0xAC, 0x03, 0xF8, 0x01});
    EXPECT_EQ(lcd.volume(), 0x12);
    EXPECT_EQ(lcd.column(), 0);
    EXPECT_EQ(lcd.page(), 0);
}

TEST_F(St7565Model, DataGoesToThePageAndColumnAndAdvancesTheColumn) {
    send(false, {0xB3, 0x18, 0x02});
    send(true, {0x01, 0x02, 0x03});  // the counter holds at the last column: the third overwrites it
    EXPECT_EQ(lcd.ram(130, 3), 0x01);
    EXPECT_EQ(lcd.ram(131, 3), 0x03);
    EXPECT_EQ(lcd.column(), 131);
    EXPECT_EQ(lcd.ram(0, 3), sim::St7565::power_up_pattern);
    EXPECT_EQ(lcd.page(), 3);
    send(false, {0xB8});  // the icon page
    EXPECT_EQ(lcd.page(), 8);
}

TEST_F(St7565Model, NothingShowsUntilTheDriveVoltagesAndTheDisplayAreOn) {
    // RAM full of the power-up pattern; only all three power circuits with display-on show it.
    const struct {
        std::initializer_list<uint8_t> commands;
        bool shows;
    } cases[] = {
        {{0xAF}, false},                    // display on, no power control
        {{0x2F}, false},                    // powered, display off
        {{0x2E, 0xAF}, false},              // follower off
        {{0x2B, 0xAF}, false},              // booster off
        {{0x2C, 0xAF}, false},              // booster alone
        {{0x2F, 0xAF}, true},
        {{0x2F, 0xAF, 0x28}, false},        // powered down again
        {{0xAF, 0x2F, 0xA5}, true},         // all points on needs the power too
    };
    for (const auto& c : cases) {
        board.pins().drive(sim::pin("RC3"), sim::Drive::low);  // reset: power and display off
        board.pins().drive(sim::pin("RC3"), sim::Drive::high);
        send(false, c.commands);
        EXPECT_EQ(lcd.count(0, 0, 128, 64) > 0, c.shows) << "commands " << std::hex << int(*c.commands.begin()) << " ...";
    }
}

TEST_F(St7565Model, OrientationsMapRamColumnsOntoTheGlass) {
    send(false, {0xA1, 0xC0, 0x2F, 0xAF, 0xB0, 0x10, 0x00});
    send(true, {0x01});  // column 0, row 0
    EXPECT_TRUE(lcd.pixel(0, 0));
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 128 * 64 / 2 - 3);  // 0x5A everywhere else
    send(false, {0xA0, 0xC8, 0x10, 0x04});  // rotated by half a turn, four columns over
    send(true, {0x01});
    EXPECT_TRUE(lcd.pixel(127, 63));  // RAM columns 4 ... 131 on x 127 ... 0
    EXPECT_FALSE(lcd.pixel(127, 0));
    send(false, {0xA5});
    EXPECT_EQ(lcd.count(0, 0, 128, 64), 128 * 64);
}

TEST_F(St7565Model, ResetRestoresTheAddressesButKeepsTheRam) {
    send(false, {0xAF, 0xB2, 0x11, 0x47});
    send(true, {0x77});
    board.pins().drive(sim::pin("RC3"), sim::Drive::low);
    board.pins().drive(sim::pin("RC3"), sim::Drive::high);
    EXPECT_EQ(lcd.resets(), 1);
    EXPECT_EQ(lcd.column(), 0);
    EXPECT_EQ(lcd.page(), 0);
    EXPECT_EQ(lcd.start_line(), 0);
    EXPECT_FALSE(lcd.display_on());
    EXPECT_EQ(lcd.ram(0x10, 2), 0x77);
}

TEST_F(St7565Model, TheResetCommandTurnsTheScanBackAndTheContrastToItsDefaults) {
    // A driver that turns the panel half round (0xA0, 0xC8) and sets its contrast (resistor
    // ratio 7, volume 0x30) must do so after the reset command: made before it, the scan
    // direction, the volume and the ratio are back at their defaults, and the mark meant for the
    // bottom right corner shows at the top right. The display mode, the segment order and the
    // power stay.
    const std::initializer_list<uint8_t> half_round = {0xA0, 0xC8, 0x27, 0x81, 0x30};
    const struct {
        const char* what;
        bool settings_first;
        int y, volume, ratio;
    } cases[] = {
        {"settings after the reset", false, 63, 0x30, 7},
        {"settings before the reset", true, 0, sim::St7565::default_volume, sim::St7565::default_resistor_ratio},
    };
    for (const auto& c : cases) {
        board.pins().drive(sim::pin("RC3"), sim::Drive::low);
        board.pins().drive(sim::pin("RC3"), sim::Drive::high);
        send(false, {0x2F, 0xAF});
        if (c.settings_first) send(false, half_round);
        send(false, {0xE2});
        if (!c.settings_first) send(false, half_round);
        for (uint8_t page = 0; page < sim::St7565::ram_pages; ++page) {
            send(false, {uint8_t(0xB0 | page), 0x10, 0x00});
            for (int i = 0; i < sim::St7565::ram_columns; ++i) send(true, {0x00});
        }
        send(false, {0xB0, 0x10, 0x04});
        send(true, {0x01});  // RAM column 4, line 0
        EXPECT_TRUE(lcd.pixel(127, c.y)) << c.what;
        EXPECT_EQ(lcd.count(0, 0, 128, 64), 1) << c.what;
        EXPECT_EQ(lcd.volume(), c.volume) << c.what;
        EXPECT_EQ(lcd.resistor_ratio(), c.ratio) << c.what;
    }
}

TEST_F(St7565Model, WritesThePanelAsPng) {
    send(false, {0x2F, 0xAF});
    const std::string path = ::testing::TempDir() + "st7565.png";
    lcd.write_png(path, 2);
    std::ifstream in(path, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}

}  // namespace
