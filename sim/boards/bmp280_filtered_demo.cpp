// bmp280_filtered_demo: the ST7036 on the LCD connector and a BMP280 on I2C2 with SDO to ground (0x76), in a
// room at 22.5 degrees C and 1013.25 hPa.
#include "display_wiring.h"
#include "sim/devices/bmp280.h"
#include "sim/devices/char_lcd.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    auto& sensor = board.i2c(2).attach<sim::Bmp280>("BMP280", 0x76);
    sensor.set_temperature(22.5);
    sensor.set_pressure(101325);
}
