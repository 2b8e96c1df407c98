// ds1337_clock_demo: the ST7036 on the LCD connector and a DS1337 on I2C2, as at power-up.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/ds1337.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Ds1337>("RTC");
}
