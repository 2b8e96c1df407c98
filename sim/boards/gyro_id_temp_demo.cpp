// gyro_id_temp_demo: the ST7036 display on the LCD connector and an L3GD20H gyroscope at 0x6A (SDO low) on I2C2.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/l3gd20h.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::L3gd20h>("GYRO", 0x6A);
}
