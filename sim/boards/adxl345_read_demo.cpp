// adxl345_read_demo: the ST7036 display on the LCD connector and an ADXL345 accelerometer at
// 0x53 (ALT ADDRESS low) on I2C2.
#include "display_wiring.h"
#include "sim/devices/adxl345.h"
#include "sim/devices/char_lcd.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Adxl345>("ACCEL", 0x53);
}
