// touch_buttons_demo: the ST7565 graphic LCD on SPI1 with the resistive touch panel over it (X plate RB7 to
// RC1, Y plate RC2 to RB4) and the buzzer on RA10.
#include "display_wiring.h"
#include "driver_pins.h"
#include "touch.h"
#include "sim/devices/st7565.h"
#include "sim/devices/touch_panel.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7565>("GLCD", glcd_wiring());
    board.add<sim::TouchPanel>("TOUCH");
    board.add<sim::Buzzer>("BUZZER", driver_pin(Touch_buzzer_pin));
}
