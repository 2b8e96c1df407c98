// The RTCC_ API on the MCP7940 real-time clock: BCD time and date fields, the oscillator start
// and alarm 0, one register per I2C2 transaction.
#include "mcp7940.h"
#include "norvo_delay.h"
#include "rtcc_common.inc"

namespace mcp7940 {

// Registers, with the data sheet's names.
constexpr __u_int8 RTCSEC = 0x00, RTCMIN = 0x01, RTCHOUR = 0x02, RTCDATE = 0x04, RTCMTH = 0x05,
                   RTCYEAR = 0x06, CONTROL = 0x07, ALM0SEC = 0x0A, ALM0MIN = 0x0B, ALM0HOUR = 0x0C,
                   ALM0WKDAY = 0x0D, ALM0DATE = 0x0E, ALM1WKDAY = 0x14;

constexpr __u_int8 ST = 0x80;        // RTCSEC: oscillator start
constexpr __u_int8 ALM0EN = 0x10;    // CONTROL: alarm 0 on
constexpr __u_int8 ALM0MSK0 = 0x10;  // ALMxWKDAY: lowest bit of the match condition
constexpr __u_int8 ALMxIF = 0x08;    // ALMxWKDAY: the alarm has matched

using rtcc_common::update;
using rtcc_common::write_register;

// An alarm 0 field. With alarm_enable 0 the field takes part in the match and alarm 0 is
// switched on after the value is in place, so that a stale value cannot match first.
static __s_int8 set_alarm(__u_int8 register_address, __u_int8 value, __u_int8 alarm_enable) {
    if (alarm_enable != 0) return write_register(register_address, value);
    __s_int8 status = update(ALM0WKDAY, 0xFF, ALM0MSK0);
    status |= write_register(register_address, value);
    return status | update(CONTROL, 0xFF, ALM0EN);
}

}  // namespace mcp7940

using namespace mcp7940;

// 7-bit address 0x6F; the fields' registers in the order of rtcc_common::Field, with the bits the
// getters keep (the others are ST, the 12-hour selector, the leap-year flag or unimplemented).
// Every seconds write keeps the oscillator running (ST set).
constexpr rtcc_common::Chip rtcc_driver::chip = {
    0xDE, {{RTCSEC, 0x7F}, {RTCMIN, 0x7F}, {RTCHOUR, 0x3F}, {RTCDATE, 0x3F}, {RTCMTH, 0x1F}, {RTCYEAR, 0xFF}}, ST};

void RTCC_initialize(__u_int16 baud_rate_KHz) {
    rtcc_common::open_bus(baud_rate_KHz);
    RTCC_start_oscillator();
}

void RTCC_start_oscillator(void) {
    (void)RTCC_set_seconds(0x00);
    delay_ms(1500);  // the crystal's start-up; OSCRUN is not polled
}

__s_int8 RTCC_set_seconds_alarm(__u_int8 seconds, __u_int8 alarm_enable) { return set_alarm(ALM0SEC, seconds, alarm_enable); }
__s_int8 RTCC_set_minutes_alarm(__u_int8 minutes, __u_int8 alarm_enable) { return set_alarm(ALM0MIN, minutes, alarm_enable); }
__s_int8 RTCC_set_hours_alarm(__u_int8 hours, __u_int8 alarm_enable) { return set_alarm(ALM0HOUR, hours, alarm_enable); }
__s_int8 RTCC_set_days_alarm(__u_int8 days, __u_int8 alarm_enable) { return set_alarm(ALM0DATE, days, alarm_enable); }

__s_int8 RTCC_enable_alarm_interrupt(void) { return update(CONTROL, 0xFF, ALM0EN); }
__s_int8 RTCC_disable_alarm_interrupt(void) { return update(CONTROL, static_cast<__u_int8>(~ALM0EN), 0); }

__u_int8 RTCC_is_alarm_ON(void) {
    if (!rtcc_common::take_flag(ALM0WKDAY, ALMxIF)) return 0;
    (void)update(ALM1WKDAY, static_cast<__u_int8>(~ALMxIF), 0);
    return 1;
}
