// Uninitialised statics and no initialised data at all: in a debug image they must still start
// above the debugger's 512 bytes of RAM.
#include <stdint.h>

static volatile uint32_t counts[16];

int main() {
    for (uint32_t i = 0;; i = (i + 1) % 16) counts[i] = counts[i] + 1;
}
