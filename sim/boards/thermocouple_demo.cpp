// thermocouple_demo: the ST7036 display on the LCD connector and a MAX6675 converter on SPI1
// (SCK1 RB14, SO into SDI1 on RA1) selected by RB4, with a pull-up resistor on its SO line, so
// that the data input reads ones when no converter drives it. The converter takes the data
// sheet's longest conversion time, 0.22 s ("THERMO typical" makes it 0.17 s).
#include "display_wiring.h"
#include "driver_pins.h"
#include "max6675.h"
#include "pic_32_bits_module_spi.h"
#include "sim/devices/char_lcd.h"
#include "sim/devices/max6675.h"
#include "sim/spi_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7036>("LCD", lcd_wiring());
    board.spi(1).attach<sim::Max6675>("THERMO", driver_pin(MAX6675_CS_pin), driver_pin(SPI1_SDI_pin));
    board.pins().drive(driver_pin(SPI1_SDI_pin), sim::Drive::high);  // the pull-up
}
