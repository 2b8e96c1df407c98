// A 24-series EEPROM on I2C2. The memory address takes two bytes, so the driver builds its byte
// write and random read from single bus steps rather than the module's register transactions.
#include "i2c_eeprom.h"
#include "norvo_delay.h"
#include "i2c2_steps.inc"

namespace i2c_eeprom {

constexpr __s_int8 ok = 0, collision = -1, refused = -3, verified = 1, mismatch = -4;

// The 24-series parts finish their write cycle within 5 ms.
constexpr __u_int16 write_cycle_ms = 6;

// A refused byte ends the transfer with a STOP, as the module's transactions do: the bus is
// released rather than left held until the next START.
__s_int8 give_up() {
    i2c2_steps::stop();
    return refused;
}

// START, the control byte and the memory address, high byte first.
__s_int8 address_phase(__u_int8 control, __u_int16 address) {
    if (!i2c2_steps::start()) return collision;
    if (!i2c2_steps::send(control) || !i2c2_steps::send(static_cast<__u_int8>(address >> 8)) ||
        !i2c2_steps::send(static_cast<__u_int8>(address & 0xFF)))
        return give_up();
    return ok;
}

}  // namespace i2c_eeprom

void I2C_EEPROM_initialize(__u_int16 baud_rate_KHz) { i2c_chip_bus::open<2>(baud_rate_KHz); }

// START, control, address high, address low, data, STOP; the write cycle starts at the STOP.
__s_int8 I2C_EEPROM_write_byte(__u_int8 control, __u_int16 address, __u_int8 data) {
    const __s_int8 result = i2c_eeprom::address_phase(control, address);
    if (result != i2c_eeprom::ok) return result;
    if (!i2c2_steps::send(data)) return i2c_eeprom::give_up();
    return i2c2_steps::stop() ? i2c_eeprom::ok : i2c_eeprom::collision;
}

__s_int8 I2C_EEPROM_write_byte_check(__u_int8 control, __u_int16 address, __u_int8 data) {
    __s_int8 result = I2C_EEPROM_write_byte(control, address, data);
    if (result < 0) return result;
    delay_ms(i2c_eeprom::write_cycle_ms);
    __u_int8 dataReadback = 0;
    result = I2C_EEPROM_read_byte(control, address, &dataReadback);
    if (result < 0) return result;
    return dataReadback == data ? i2c_eeprom::verified : i2c_eeprom::mismatch;
}

// The address phase as a write (a "dummy write" that only sets the EEPROM's address pointer),
// repeated START, control + 1, one byte answered with a not-acknowledge, STOP.
__s_int8 I2C_EEPROM_read_byte(__u_int8 control, __u_int16 address, __u_int8* data) {
    const __s_int8 result = i2c_eeprom::address_phase(control, address);
    if (result != i2c_eeprom::ok) return result;
    if (!i2c2_steps::restart()) return i2c_eeprom::collision;
    if (!i2c2_steps::send(static_cast<__u_int8>(control + 1))) return i2c_eeprom::give_up();
    const __u_int8 byte = i2c2_steps::receive_last();
    if (!i2c2_steps::stop()) return i2c_eeprom::collision;
    *data = byte;
    return i2c_eeprom::ok;
}
