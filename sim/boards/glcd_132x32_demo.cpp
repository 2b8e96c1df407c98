// glcd_132x32_demo: the ST7565 graphic LCD on SPI1 (CS RA4, A0 RC6, RST RC3, backlight RB10).
#include "display_wiring.h"
#include "sim/devices/st7565.h"

void configure_board(sim::Board& board) { board.add<sim::St7565>("GLCD", glcd_wiring()); }
