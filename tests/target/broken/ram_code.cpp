// Broken on purpose: a function placed among the initialised data, that is, code in RAM.
#include <stdint.h>

static volatile uint32_t counter;

// long_call: RAM lies in another 256 MB region than program flash, out of reach of jal.
[[gnu::section(".data.ram_code"), gnu::noinline, gnu::long_call]] static void count() { counter = counter + 1; }

int main() {
    for (;;) {
        count();
    }
}
