// bme280_pressure_demo: a BME280 on I2C1 with SDO to ground (0x76) in a room at 22.5 degrees C,
// 1013.25 hPa and 45 %RH; a terminal at 19200 baud listening on RB15 (U1TX); LEDs on RC8 and
// RC9, lit when high.
#include "driver_pins.h"
#include "pic_32_bits_module_uart.h"
#include "sim/devices/bme280.h"
#include "sim/i2c_bus.h"
#include "sim/serial_peer.h"

void configure_board(sim::Board& board) {
    auto& sensor = board.i2c(1).attach<sim::Bme280>("BME280", 0x76);
    sensor.set_temperature(22.5);
    sensor.set_pressure(101325);
    sensor.set_humidity(45);
    board.add<sim::SerialPeer>("PC", 19200, driver_pin(UART1_TX_pin), std::nullopt);
    board.add<sim::Led>("LED1", sim::pin("RC8"));
    board.add<sim::Led>("LED2", sim::pin("RC9"));
}
