// A board with the ST7565 panel on SPI1, the driver initialised as the examples do it, and the
// driver's globals back at their start-up values (one process runs every test).
#pragma once
#include <gtest/gtest.h>

#include <vector>

#include "glcd_st7565.h"
#include "panel_frame.h"
#include "sim/devices/st7565.h"
#include "sim/spi_bus.h"

namespace test {

class GlcdTest : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    sim::St7565& lcd = board.add<sim::St7565>("GLCD");
    std::size_t mark = 0;

    void SetUp() override {
        start_display(16);
        start_log();
    }
    void start_log() { mark = lcd.bytes().size(); }
    std::vector<uint8_t> commands() const { return lcd.commands_since(mark); }
    std::vector<uint8_t> data() const { return lcd.data_since(mark); }
    // The glass and the frame buffer agree on every pixel.
    void expect_glass_matches_buffer() const {
        for (int x = 0; x < 128; ++x)
            for (int y = 0; y < 64; ++y)
                ASSERT_EQ(lcd.pixel(x, y), ((Display_memory[x][y / 8] >> (y % 8)) & 1) != 0) << "at " << x << "," << y;
    }
};

}  // namespace test
