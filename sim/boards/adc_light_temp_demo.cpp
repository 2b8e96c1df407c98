// adc_light_temp_demo: the ST7036 on the LCD connector, a temperature sensor on RB3 (AN5) and a
// light sensor on RA1 (AN1).
#include "display_wiring.h"
#include "sim/devices/analog_sources.h"
#include "sim/devices/char_lcd.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.add<sim::TemperatureSensor>("TEMP", sim::pin("RB3"), 50.0, 25.0);    // an active thermistor's output stage
    board.add<sim::LightSensor>("LIGHT", sim::pin("RA1"), 10e3, 100.0);       // into a 10 kΩ load resistor
}
