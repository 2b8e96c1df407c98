// eeprom_demo: a 24LC256 on I2C2 with its address pins at ground (control byte 0xA0), LEDs on
// RA0 (read back as written) and RA1 (not).
#include "sim/board.h"
#include "sim/devices/eeprom_24xx.h"

void configure_board(sim::Board& board) {
    board.i2c(2).attach<sim::Eeprom24xx>("EEPROM", 0);
    board.add<sim::Led>("LED1", sim::pin("RA0"));
    board.add<sim::Led>("LED2", sim::pin("RA1"));
}
