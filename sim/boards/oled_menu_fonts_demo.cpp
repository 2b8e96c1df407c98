// oled_menu_fonts_demo: an SSD1306 OLED panel of 128 x 64 on I2C2 (SCL2 RB3, SDA2 RB2) at address 0x3C.
#include "sim/devices/ssd1306.h"

void configure_board(sim::Board& board) { board.add<sim::Ssd1306>("OLED", 64); }
