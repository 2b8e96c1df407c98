// hdc2080_temp_alarm_demo: the ST7036 on the LCD connector and an HDC2080 with ADDR to ground (0x40) on I2C2, in a
// room at 22.5 degrees C and 45 %RH. Its interrupt pad is not wired to the chip: the report line
// tells whether the pad is asserted.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/hdc2080.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    auto& sensor = board.i2c(2).attach<sim::Hdc2080>("HDC2080", 0x40);
    sensor.set_temperature(22.5);
    sensor.set_humidity(45);
}
