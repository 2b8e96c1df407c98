// thermocouple_demo: the ST7036 display on the LCD connector and a MAX6675 converter on SPI1
// (SCK1 RB14, SO into SDI1 on RA1) selected by RB4, with a pull-up resistor on its SO line, so
// that the data input reads ones when no converter drives it. The converter takes the data
// sheet's longest conversion time, 0.22 s ("THERMO typical" makes it 0.17 s).
#include "sim/devices/char_lcd.h"
#include "sim/devices/max6675.h"
#include "sim/spi_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", sim::example_board_lcd_wiring());
    board.spi(1).attach<sim::Max6675>("THERMO", sim::pin("RB4"), sim::pin("RA1"));
    board.pins().drive(sim::pin("RA1"), sim::Drive::high);  // the pull-up
}
