// Broken on purpose: statics that leave less than 1024 bytes of the 8 KB RAM to the stack.
#include <stdint.h>

static volatile uint8_t buffer[7200];

int main() {
    for (uint32_t i = 0;; i = (i + 1) % sizeof buffer) {
        buffer[i] = buffer[i] + 1;
    }
}
