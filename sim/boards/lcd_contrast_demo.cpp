// lcd_contrast_demo: an ST7036 display of three lines of 16 on the LCD connector.
#include "sim/devices/char_lcd.h"

void configure_board(sim::Board& board) { board.add<sim::St7036>("LCD", sim::example_board_lcd_wiring()); }
