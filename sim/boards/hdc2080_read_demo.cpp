// hdc2080_read_demo: the ST7036 on the LCD connector and an HDC2080 with ADDR to ground (0x40) on
// I2C1, in a room at 22.5 degrees C and 45 %RH.
//
// I2C1's fixed pins are RB8 (SCL1) and RB9 (SDA1), and on this connector they are the display's
// R/W and RS lines too. The board wires them as they are: once HDC2080_initialize switches I2C1
// on, the module holds both pins as open-drain bus lines, resting high, so the display's R/W
// reads high at the next enable pulse. The display model stops the run at that read cycle (a
// real display would drive its data lines against the chip's outputs), which is what this image
// does on this board: the bus traffic up to there is the HDC2080's, the screen stays blank.
#include "sim/devices/char_lcd.h"
#include "sim/devices/hdc2080.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", sim::example_board_lcd_wiring());
    auto& sensor = board.i2c(1).attach<sim::Hdc2080>("HDC2080", 0x40);
    sensor.set_temperature(22.5);
    sensor.set_humidity(45);
}
