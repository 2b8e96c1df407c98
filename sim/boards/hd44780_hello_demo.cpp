// hd44780_hello_demo: an HD44780 display of four lines of 20 on the LCD connector.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"

void configure_board(sim::Board& board) { board.add<sim::Hd44780>("LCD", lcd_wiring()); }
