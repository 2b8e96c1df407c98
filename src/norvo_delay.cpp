// Busy-wait delays measured on the core timer, which counts at half the CPU clock.
#include "norvo_delay.h"
#include "pic32mx_hw.h"

volatile __u_int8 delay_quartz_frequency_value = 20;

namespace norvo_delay {
// Restart the core timer and wait until it has counted the given number of ticks.
static void wait_ticks(__u_int32 ticks) {
    hw::set_core_count(0);
    hw::execution_hazard_barrier();  // the next Count read must see the cleared value
    hw::spin_while_count_below(ticks);
}
}  // namespace norvo_delay

void delay_ms(__u_int16 value_ms) {
    // 500 x f ticks per millisecond; fits 32 bits for any value_ms up to a 131 MHz clock.
    __u_int32 counter = (static_cast<__u_int32>(delay_quartz_frequency_value) * 1000u) / 2u * value_ms;
    norvo_delay::wait_ticks(counter);
}

void delay_us(__u_int16 value_us) {
    // 4 microseconds of the request cover the call itself. The tick count is worked out in
    // 32 bits, so requests below 4 µs or above the 16-bit tick range do not wrap around.
    if (value_us <= 4) {
        return;
    }
    __u_int32 ticks_per_us = delay_quartz_frequency_value / 2u;  // half a MHz of an odd clock is dropped
    norvo_delay::wait_ticks(ticks_per_us * (value_us - 4u));
}

void delay_s(__u_int8 value_s) {
    for (__u_int8 second = 0; second < value_s; second++) {
        delay_ms(1000);
    }
}

void delay_set_quartz(__u_int8 frequency) { delay_quartz_frequency_value = frequency; }
