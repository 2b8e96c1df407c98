// opt3001_lux_demo: the ST7036 on the LCD connector and an OPT3001 on I2C2 with its ADDR pin to
// ground (0x44), under the light of an office desk.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/opt3001.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Opt3001>("OPT3001", 0x44).set_lux(400);
}
