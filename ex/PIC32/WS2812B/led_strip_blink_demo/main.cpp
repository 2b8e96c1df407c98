// A WS2812B string on RB4 shows red, green, blue and white, one second each, for ever.
#include "norvo_delay.h"
#include "ws2812b.h"

int main(void) {
    WS2812_initialize();
    for (;;) {
        WS2812_turn_on_group(0x10, 0xFF, 0, 0);
        delay_ms(1000);
        WS2812_turn_on_group(0x10, 0, 0xFF, 0);
        delay_ms(1000);
        WS2812_turn_on_group(0x10, 0, 0, 0xFF);
        delay_ms(1000);
        WS2812_turn_on_group(0x10, 0xFF, 0xFF, 0xFF);
        delay_ms(1000);
    }
}
