// Probe image: exercises start-up (cleared and initialised statics) and the layout before any
// example exists.
#include <stdint.h>

namespace {
volatile uint32_t cleared;                      // .bss
volatile uint32_t initialised = 0x1234ABCD;     // .data
volatile uint8_t odd_sized[3] = {1, 2, 3};      // .data, not a multiple of a word
const uint32_t table[4] = {10, 20, 30, 40};     // constants in flash
}  // namespace

int main() {
    for (uint32_t i = 0;; i = (i + 1) & 3) {
        cleared = cleared + table[i] + initialised + odd_sized[i % 3];
    }
}
