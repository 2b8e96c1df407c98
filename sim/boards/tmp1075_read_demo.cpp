// tmp1075_read_demo: the ST7036 on the LCD connector and a TMP1075 on I2C2 with its address pins
// to ground (0x48), at room temperature.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/tmp1075.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Tmp1075>("TMP1075", 0x48).set_celsius(23.0);
}
