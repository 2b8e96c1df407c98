// lcd_hello_demo: an ST7036 display of three lines of 16 on the LCD connector.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"

void configure_board(sim::Board& board) { board.add<sim::St7036>("LCD", lcd_wiring()); }
