// Broken on purpose: constants that run from program flash into the vector area at 0x9D01F000.
#include <stdint.h>

extern const uint8_t table[0x1F000];
const uint8_t table[0x1F000] = {1};

int main() {
    volatile uint32_t sum = 0;
    for (uint32_t i = 0;; i = (i + 1) % sizeof table) {
        sum = sum + table[i];
    }
}
