// ds1337_alarm_demo: the ST7036 on the LCD connector, a DS1337 on I2C2 as at power-up (what its
// data sheet leaves undefined as the model takes it unless the script says otherwise: both alarm
// flags set, every alarm register 0; its oscillator starting), and the alarm LED on RB4, lit
// when high.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/ds1337.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Ds1337>("RTC");
    board.add<sim::Led>("ALARM", sim::pin("RB4"));
}
