// flash_id_demo: an ST7036 display of three lines of 16 on the LCD connector, and the chip's
// flash with its device ID.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/flash.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.add<sim::FlashProbe>("FLASH");
}
