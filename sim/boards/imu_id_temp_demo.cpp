// imu_id_temp_demo: the ST7565 graphic LCD on SPI1, an LSM6DSM at 0x6A (SA0 low) on I2C1, and the identity LED on RC8.
#include "display_wiring.h"
#include "sim/devices/lsm6dsm.h"
#include "sim/devices/st7565.h"
#include "sim/i2c_bus.h"

void configure_board(sim::Board& board) {
    board.add<sim::St7565>("GLCD", glcd_wiring());
    board.i2c(1).attach<sim::Lsm6dsm>("IMU", 0x6A);
    board.add<sim::Led>("LED", sim::pin("RC8"));
}
