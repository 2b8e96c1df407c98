// mcp7940_alarm_demo: the ST7036 on the LCD connector, an MCP7940 with a 32.768 kHz crystal on
// I2C2 (its oscillator stopped as at first power-up) and the alarm LED on RB4, lit when high.
#include "display_wiring.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/mcp7940.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.i2c(2).attach<sim::Mcp7940>("RTC", sim::Mcp7940::Timebase::crystal);
    board.add<sim::Led>("ALARM", sim::pin("RB4"));
}
