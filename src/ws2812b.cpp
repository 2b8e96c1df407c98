// WS2812B strings: the GRB bits of each LED on port B latches, timed by counted instructions.
#include "ws2812b.h"
#include "norvo_delay.h"
#include "pic32mx_sfr.h"

__u_int8 group_size[8] = {12, 12, 12, 12, 12, 12, 12, 12};

namespace ws2812b {

// Instruction times at the 20 MHz core clock (50 ns each). The chip judges a bit by its high
// time: T0H 0.25-0.55 us, T1H 0.65-0.95 us. The low time only has to end before a latch (50 us).
constexpr unsigned ZERO_HIGH = 8;  // 0.40 us
constexpr unsigned ONE_HIGH = 14;  // 0.70 us
// With the 8 or 9 instructions of the loop around it, 21 or 22 instruction times low inside a
// byte (1.05-1.10 us): a bit takes about 1.5 us ('0') or 1.75 us ('1'). Recount from the
// disassembly after any change to the loop.
constexpr unsigned LOW_PAD = 12;

// Eight bits, bit 7 first. The branch on the bit's value lies in the low time, so each pulse is
// one block of counted instructions.
static void send_byte(__u_int32 group, __u_int8 value) {
    sfr::PORT_B.LAT.write(0);
    for (__u_int8 bit = 0; bit < 8; bit++) {
        if (value & 0x80) {
            sfr::PORT_B.LAT.pulse<ONE_HIGH>(group);
        } else {
            sfr::PORT_B.LAT.pulse<ZERO_HIGH>(group);
        }
        value = static_cast<__u_int8>(value << 1);
        hw::nops<LOW_PAD>();
    }
}

// The string whose length counts for a group: its single pin, or RB0 for any other mask.
static __u_int8 size_index(__u_int8 group) {
    for (__u_int8 index = 0; index < 8; index++) {
        if (group == (1u << index)) return index;
    }
    return 0;
}

}  // namespace ws2812b

void WS2812_initialize(void) {
    sfr::PORT_B.TRIS.write(0);
    WS2812_reset_LED(0xFF);
}

void WS2812_reset_LED(__u_int8 group) {
    sfr::PORT_B.LAT.write(sfr::PORT_B.LAT.read() & ~static_cast<__u_int32>(group));
    delay_ms(1);
}

// The chip's wire order: green, red, blue.
void WS2812_turn_on_LED(__u_int8 group, __u_int8 red_color, __u_int8 green_color, __u_int8 blue_color) {
    ws2812b::send_byte(group, green_color);
    ws2812b::send_byte(group, red_color);
    ws2812b::send_byte(group, blue_color);
}

void WS2812_turn_on_group(__u_int8 group, __u_int8 red_color, __u_int8 green_color, __u_int8 blue_color) {
    WS2812_reset_LED(group);
    const __u_int8 leds = group_size[ws2812b::size_index(group)];
    for (__u_int8 led = 0; led < leds; led++) {
        WS2812_turn_on_LED(group, red_color, green_color, blue_color);
    }
}

void WS2812_turn_off_group(__u_int8 group) { WS2812_turn_on_group(group, 0, 0, 0); }
