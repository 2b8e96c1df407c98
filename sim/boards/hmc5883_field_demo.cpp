// hmc5883_field_demo: the ST7036 display on the LCD connector and an HMC5883L magnetometer on
// I2C2.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/hmc5883.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Hmc5883>("MAG");
}
