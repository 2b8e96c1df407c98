// The RTCC_ API on the MCP7940 real-time clock: BCD time and date fields, the oscillator start
// and alarm 0, one register per I2C2 transaction.
#include "mcp7940.h"
#include "norvo_delay.h"
#include "pic_32_bits_module_i2c.h"
#include "rtcc_common.inc"

namespace mcp7940 {

constexpr __u_int8 control_byte = 0xDE;  // 7-bit address 0x6F

// Registers, with the data sheet's names.
constexpr __u_int8 RTCSEC = 0x00, RTCMIN = 0x01, RTCHOUR = 0x02, RTCDATE = 0x04, RTCMTH = 0x05,
                   RTCYEAR = 0x06, CONTROL = 0x07, ALM0SEC = 0x0A, ALM0MIN = 0x0B, ALM0HOUR = 0x0C,
                   ALM0WKDAY = 0x0D, ALM0DATE = 0x0E, ALM1WKDAY = 0x14;

constexpr __u_int8 ST = 0x80;        // RTCSEC: oscillator start
constexpr __u_int8 ALM0EN = 0x10;    // CONTROL: alarm 0 on
constexpr __u_int8 ALM0MSK0 = 0x10;  // ALMxWKDAY: lowest bit of the match condition
constexpr __u_int8 ALMxIF = 0x08;    // ALMxWKDAY: the alarm has matched

// The fields of the API in the order of rtcc_common::Field: their registers, and the bits their
// getters keep (the others are ST, the 12-hour selector, the leap-year flag or unimplemented).
struct FieldRegister {
    __u_int8 reg, bits;
};
constexpr FieldRegister fields[] = {{RTCSEC, 0x7F}, {RTCMIN, 0x7F}, {RTCHOUR, 0x3F},
                                    {RTCDATE, 0x3F}, {RTCMTH, 0x1F}, {RTCYEAR, 0xFF}};

static __s_int8 write_register(__u_int8 register_address, __u_int8 value) {
    return I2C2_write_byte_to_external_device(control_byte, register_address, value);
}

// A failed read leaves the byte at 0.
static __s_int8 read_register(__u_int8 register_address, __u_int8* value) {
    *value = 0;
    return I2C2_read_byte_from_external_device(control_byte, register_address, value);
}

static __u_int8 get(rtcc_common::Field field) {
    __u_int8 value;
    (void)rtcc_driver::read_field(field, &value);
    return value;
}

// Read-modify-write: keep the bits of `keep`, OR in `set`; written also after a failed read.
static __s_int8 update(__u_int8 register_address, __u_int8 keep, __u_int8 set) {
    __u_int8 value;
    const __s_int8 read_status = read_register(register_address, &value);
    return read_status | write_register(register_address, static_cast<__u_int8>((value & keep) | set));
}

// An alarm 0 field. With alarm_enable 0 the field takes part in the match and alarm 0 is
// switched on after the value is in place, so that a stale value cannot match first.
static __s_int8 set_alarm(__u_int8 register_address, __u_int8 value, __u_int8 alarm_enable) {
    if (alarm_enable != 0) return write_register(register_address, value);
    __s_int8 status = update(ALM0WKDAY, 0xFF, ALM0MSK0);
    status |= write_register(register_address, value);
    return status | update(CONTROL, 0xFF, ALM0EN);
}

}  // namespace mcp7940

__s_int8 rtcc_driver::read_field(rtcc_common::Field field, __u_int8* value) {
    const __s_int8 status = mcp7940::read_register(mcp7940::fields[field].reg, value);
    *value &= mcp7940::fields[field].bits;
    return status;
}

using namespace mcp7940;

void RTCC_initialize(__u_int16 baud_rate_KHz) {
    I2C2_open(8);
    I2C2_baud_rate(baud_rate_KHz);
    RTCC_start_oscillator();
}

void RTCC_start_oscillator(void) {
    (void)RTCC_set_seconds(0x00);
    delay_ms(1500);  // the crystal's start-up; OSCRUN is not polled
}

__s_int8 RTCC_set_seconds(__u_int8 seconds) { return write_register(RTCSEC, static_cast<__u_int8>(seconds | ST)); }
__u_int8 RTCC_get_seconds(void) { return get(rtcc_common::seconds); }
__s_int8 RTCC_set_minutes(__u_int8 minutes) { return write_register(RTCMIN, minutes); }
__u_int8 RTCC_get_minutes(void) { return get(rtcc_common::minutes); }
__s_int8 RTCC_set_hours(__u_int8 hours) { return write_register(RTCHOUR, hours); }
__u_int8 RTCC_get_hours(void) { return get(rtcc_common::hours); }
__s_int8 RTCC_set_days(__u_int8 days) { return write_register(RTCDATE, days); }
__u_int8 RTCC_get_days(void) { return get(rtcc_common::days); }
__s_int8 RTCC_set_months(__u_int8 months) { return write_register(RTCMTH, months); }
__u_int8 RTCC_get_months(void) { return get(rtcc_common::months); }
__s_int8 RTCC_set_years(__u_int8 years) { return write_register(RTCYEAR, years); }
__u_int8 RTCC_get_years(void) { return get(rtcc_common::years); }

__s_int8 RTCC_set_seconds_alarm(__u_int8 seconds, __u_int8 alarm_enable) { return set_alarm(ALM0SEC, seconds, alarm_enable); }
__s_int8 RTCC_set_minutes_alarm(__u_int8 minutes, __u_int8 alarm_enable) { return set_alarm(ALM0MIN, minutes, alarm_enable); }
__s_int8 RTCC_set_hours_alarm(__u_int8 hours, __u_int8 alarm_enable) { return set_alarm(ALM0HOUR, hours, alarm_enable); }
__s_int8 RTCC_set_days_alarm(__u_int8 days, __u_int8 alarm_enable) { return set_alarm(ALM0DATE, days, alarm_enable); }

__s_int8 RTCC_enable_alarm_interrupt(void) { return update(CONTROL, 0xFF, ALM0EN); }
__s_int8 RTCC_disable_alarm_interrupt(void) { return update(CONTROL, static_cast<__u_int8>(~ALM0EN), 0); }

__u_int8 RTCC_is_alarm_ON(void) {
    __u_int8 alarm0;
    (void)read_register(ALM0WKDAY, &alarm0);
    if ((alarm0 & ALMxIF) == 0) return 0;
    // The flag read is the read of the read-modify-write that clears it.
    (void)write_register(ALM0WKDAY, static_cast<__u_int8>(alarm0 & ~ALMxIF));
    (void)update(ALM1WKDAY, static_cast<__u_int8>(~ALMxIF), 0);
    return 1;
}
