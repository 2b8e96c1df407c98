// dds_sine_demo: an AD9833 on SPI1 (SCLK RB14, SDATA from SDO1 on RB5), FSYNC on RA0, clocked by
// a 25 MHz oscillator.
#include "ad9833.h"
#include "driver_pins.h"
#include "sim/board.h"
#include "sim/devices/ad9833.h"
#include "sim/spi_bus.h"

void configure_board(sim::Board& board) { board.spi(1).attach<sim::Ad9833>("DDS", driver_pin(AD9833_FSYNC_pin), 25e6); }
