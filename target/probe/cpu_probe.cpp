// Probe image for the chip backend: statics that start-up must rebuild, soft-float results
// computed in place, and commands from a word of RAM that end in an exception, a reset or an
// access the backend refuses.
#include <stdint.h>

extern "C" {
void _norvo_software_reset();

volatile uint32_t probe_zeroed;                   // .bss
volatile uint32_t probe_initialised = 0x5EED1234;  // .data
volatile uint32_t probe_command;                  // set from outside while main waits
volatile int32_t probe_divisor = 0;
volatile uint32_t probe_odd_address = 0xA0000001;  // read at run time: the compiler cannot split the load

// Operands and results of the arithmetic runtime, as the chip computes them.
volatile float probe_floats[4] = {1.5f, -2.75f, 3.0e-3f, 16777217.0f};
volatile double probe_doubles[3] = {2.5, -0.1, 1.0e300};
volatile float probe_float_results[6];
volatile double probe_double_results[5];
volatile int32_t probe_int_results[3];

// Reached once the results and the dirty statics are in place.
__attribute__((noinline)) void probe_ready() { __asm__ volatile(""); }
}

int main() {
    const float a = probe_floats[0], b = probe_floats[1], c = probe_floats[2], d = probe_floats[3];
    probe_float_results[0] = a + b;
    probe_float_results[1] = a * c;
    probe_float_results[2] = b / c;
    probe_float_results[3] = d - a;
    probe_float_results[4] = static_cast<float>(probe_doubles[1]);
    probe_float_results[5] = static_cast<float>(static_cast<int32_t>(d) / 3);
    const double x = probe_doubles[0], y = probe_doubles[1], z = probe_doubles[2];
    probe_double_results[0] = x + y;
    probe_double_results[1] = x * y;
    probe_double_results[2] = x / y;
    probe_double_results[3] = z * z;  // overflows to infinity
    probe_double_results[4] = static_cast<double>(b) - y;
    probe_int_results[0] = static_cast<int32_t>(b * 1000.0f);
    probe_int_results[1] = static_cast<int32_t>(x * y * 1e6);
    probe_int_results[2] = (a < b) + 2 * (x > y);

    // Dirty the statics: only a fresh start-up brings their first values back.
    probe_zeroed = 0xDEADBEEF;
    probe_initialised = 0;
    probe_ready();
    for (;;) {
        switch (probe_command) {
            case 1:  // a word load from an odd address: address error
                (void)*reinterpret_cast<volatile uint32_t*>(probe_odd_address);
                break;
            case 2:  // an integer division by zero: the compiler's trap
                probe_zeroed = 100 / probe_divisor;
                break;
            case 3: _norvo_software_reset(); break;
            case 4:  // a store to program flash, which only the flash controller writes: bus error
                *reinterpret_cast<volatile uint32_t*>(probe_odd_address + 0x1CFFFFFF) = 0;
                break;
            case 5:  // a byte store to an SFR (LATA), which the register layer never makes
                *reinterpret_cast<volatile uint8_t*>(0xBF886030) = 1;
                break;
            default: break;
        }
    }
}
