// ADXL345 driver: register access over I2C2 at the chip's fixed address.
#include "adxl345.h"

#include "i2c_chip_bus.inc"

namespace adxl345 {

constexpr __u_int8 CONTROL_BYTE = 0xA6;  // 7-bit address 0x53

// Register addresses.
constexpr __u_int8 DEVID = 0x00;
constexpr __u_int8 BW_RATE = 0x2C;      // LOW_POWER[4] Rate[3:0]
constexpr __u_int8 POWER_CTL = 0x2D;    // Measure[3] Sleep[2] Wakeup[1:0]
constexpr __u_int8 DATA_FORMAT = 0x31;  // ... Range[1:0]
constexpr __u_int8 DATAX0 = 0x32;       // X low, X high, Y low, Y high, Z low, Z high

// ORed into the rate code by ADXL345_initialize, so a sampling_rate of 0x0A is written as 0x1A.
constexpr __u_int8 LOW_POWER = 0x10;
constexpr __u_int8 MEASURE = 0x08;
// Mask with bit 2 alone cleared: Measure and the other POWER_CTL bits pass through it.
constexpr __u_int8 KEEP_ALL_BUT_SLEEP = 0xFB;
constexpr __u_int8 WAKE_UP_CODE_3 = 0x03;

}  // namespace adxl345

void ADXL345_initialize(__u_int16 baud_rate_KHz, __u_int8 range, __u_int8 sampling_rate) {
    i2c_chip_bus::open<2>(baud_rate_KHz);
    (void)ADXL345_write_address(adxl345::BW_RATE, static_cast<__u_int8>(sampling_rate | adxl345::LOW_POWER));
    (void)ADXL345_write_address(adxl345::DATA_FORMAT, range);
    (void)ADXL345_write_address(adxl345::POWER_CTL, adxl345::MEASURE);
}

__s_int8 ADXL345_write_address(__u_int8 address, __u_int8 value) {
    return i2c_chip_bus::write_to<2>(adxl345::CONTROL_BYTE, address, value);
}

__s_int8 ADXL345_read_address(__u_int8 address, __u_int8* readback_value) {
    return i2c_chip_bus::read_from<2>(adxl345::CONTROL_BYTE, address, readback_value);
}

__s_int8 ADXL345_read_acceleration(__u_int8 acc_component, __s_int16* readback_value) {
    __u_int8 low_register = adxl345::DEVID, high_register = adxl345::DEVID;
    if (acc_component >= 1 && acc_component <= 3) {
        low_register = static_cast<__u_int8>(adxl345::DATAX0 + 2 * (acc_component - 1));
        high_register = static_cast<__u_int8>(low_register + 1);
    }
    __u_int8 low = 0, high = 0;
    const __s_int8 low_status = ADXL345_read_address(low_register, &low);
    const __s_int8 high_status = ADXL345_read_address(high_register, &high);
    *readback_value = i2c_chip_bus::signed_word(high, low);
    return static_cast<__s_int8>(low_status | high_status);
}

__s_int8 ADXL345_get_device_ID(__u_int8 device_address, __u_int8* device_ID) {
    (void)device_address;  // the bus address is fixed
    return ADXL345_read_address(adxl345::DEVID, device_ID);
}

// Without the old value nothing is written: a guess of 0 would clear the measure bit, and the
// chip would stop measuring until set up again.
void ADXL345_sleep_mode(__u_int8 sleep_mode) {
    __u_int8 power = 0;
    if (ADXL345_read_address(adxl345::POWER_CTL, &power) != 0) return;
    (void)ADXL345_write_address(adxl345::POWER_CTL, static_cast<__u_int8>((power & adxl345::KEEP_ALL_BUT_SLEEP) |
                                                                          sleep_mode | adxl345::WAKE_UP_CODE_3));
}
