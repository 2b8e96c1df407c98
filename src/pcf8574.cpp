// A PCF8574 on I2C2. The chip has no registers: a write transaction's data byte sets the eight
// pins, a read transaction returns their levels.
#include "pcf8574.h"
#include "i2c2_steps.inc"

namespace pcf8574 {

constexpr __s_int8 ok = 0, failed = -1;

// 0100 A2 A1 A0 R/W; the address pins are not masked.
constexpr __u_int8 address_byte(__u_int8 device_address) { return static_cast<__u_int8>(0x40 | (device_address << 1)); }

}  // namespace pcf8574

void PCF8574_initialize(__u_int16 baud_rate_KHz) { i2c_chip_bus::open<2>(baud_rate_KHz); }

// A refused byte ends the transfer with a STOP before -1 is returned, so the bus is released for
// the next transaction's START. A collision at START leaves no frame to end: the module has
// already let go of the bus.
__s_int8 PCF8574_write_data(__u_int8 device_address, __u_int8 data) {
    if (!i2c2_steps::start()) return pcf8574::failed;
    const bool sent = i2c2_steps::send(pcf8574::address_byte(device_address)) && i2c2_steps::send(data);
    return i2c2_steps::stop() && sent ? pcf8574::ok : pcf8574::failed;
}

__s_int8 PCF8574_read_data(__u_int8 device_address, __u_int8* data) {
    if (!i2c2_steps::start()) return pcf8574::failed;
    if (!i2c2_steps::send(static_cast<__u_int8>(pcf8574::address_byte(device_address) + 1))) {
        i2c2_steps::stop();
        return pcf8574::failed;
    }
    const __u_int8 levels = i2c2_steps::receive_last();
    if (!i2c2_steps::stop()) return pcf8574::failed;
    *data = levels;
    return pcf8574::ok;
}
