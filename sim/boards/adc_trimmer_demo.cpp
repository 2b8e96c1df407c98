// adc_trimmer_demo: the ST7036 on the LCD connector and a trimmer potentiometer on RA1 (AN1).
#include "display_wiring.h"
#include "sim/devices/analog_sources.h"
#include "sim/devices/char_lcd.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.add<sim::Potentiometer>("TRIMMER", sim::pin("RA1"), 10e3, 0.5);  // a 10 kΩ trimmer
}
