// dac_reference_demo: an MCP4822 on SPI2 (SCK RB15, SDI from SDO2 on RA4), CS on RB4, LDAC on
// RA0, supplied at 3.3 V.
#include "driver_pins.h"
#include "mcp4822.h"
#include "sim/board.h"
#include "sim/devices/mcp4822.h"
#include "sim/spi_bus.h"

void configure_board(sim::Board& board) {
    board.spi(2).attach<sim::Mcp4822>("DAC", driver_pin(MCP4822_CS_pin), driver_pin(MCP4822_LDAC_pin), 3.3);
}
