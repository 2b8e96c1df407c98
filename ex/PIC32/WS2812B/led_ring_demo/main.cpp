// A red dot runs along a ring of 12 WS2812B LEDs on RB4, about 32 ms a step, for ever.
#include "norvo_delay.h"
#include "ws2812b.h"

int main(void) {
    __u_int8 counter = 0;
    __u_int8 subcounter = 0;
    WS2812_initialize();
    WS2812_turn_off_group(0x10);
    for (;;) {
        for (counter = 0; counter < group_size[4]; counter++) {
            WS2812_reset_LED(0x10);
            for (subcounter = 0; subcounter < counter; subcounter++) {
                WS2812_turn_on_LED(0x10, 0, 0, 0);  // the LEDs before the dot stay dark
            }
            WS2812_turn_on_LED(0x10, 0xFF, 0, 0);
            delay_ms(30);
            WS2812_turn_off_group(0x10);
        }
    }
}
