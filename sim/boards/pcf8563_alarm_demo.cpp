// pcf8563_alarm_demo: the ST7036 on the LCD connector, a PCF8563 on I2C2 as at power-up, and
// LEDs, lit when high, on the low-byte pins of port B that neither I2C2 (RB2, RB3) nor the
// LCD (RB7) uses (this part has no RB6).
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/pcf8563.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Pcf8563>("RTC");
    for (const char* pin : {"RB0", "RB1", "RB4", "RB5"}) board.add<sim::Led>(pin, sim::pin(pin));
}
