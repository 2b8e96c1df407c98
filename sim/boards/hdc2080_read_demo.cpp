// hdc2080_read_demo: the ST7036 on the LCD connector and an HDC2080 with ADDR to ground (0x40) on
// I2C1, in a room at 22.5 degrees C and 45 %RH.
//
// I2C1's fixed pins are RB8 (SCL1) and RB9 (SDA1), and on this connector they are the display's
// R/W and RS lines too, wired as they are: while I2C1 is on it holds both pins as open-drain bus
// lines (the display, whose E stays low, ignores them); while it is off the port drives them. A
// display access with I2C1 on would be a read cycle (R/W high), which stops the run.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/hdc2080.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    auto& sensor = board.i2c(1).attach<sim::Hdc2080>("HDC2080", 0x40);
    sensor.set_temperature(22.5);
    sensor.set_humidity(45);
}
