// A board with the ST7565 panel on SPI1, the driver initialised as the examples do it, and the
// driver's globals back at their start-up values (one process runs every test).
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "glcd_st7565.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_io.h"
#include "sim/devices/st7565.h"
#include "sim/spi_bus.h"

namespace test {

class GlcdTest : public ::testing::Test {
protected:
    sim::Board board{sim::Part::PIC32MX150F128D, 16'000'000};
    sim::St7565& lcd = board.add<sim::St7565>("GLCD");
    std::size_t mark = 0;

    void SetUp() override {
        std::memset(Display_memory, 0, sizeof Display_memory);
        Display_font_width = Display_font_height = 0;
        Display_font_color = 0xFF;
        Display_column_pointer = Display_page_pointer = Display_double_buffer = 0;
        IO_set_all_ports_as_inputs();
        delay_set_quartz(16);
        Display_initialize();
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
