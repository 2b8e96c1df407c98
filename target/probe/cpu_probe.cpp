// Probe image for the chip backend: statics that start-up must rebuild, soft-float results
// computed in place, and commands from a word of RAM: loads, stores and calls at an address set
// from outside (which may end in an exception and a reset), a store in a delay slot, a software
// reset, an access the backend refuses, and a counted loop with work in its delay slot.
#include <stdint.h>

extern "C" {
void _norvo_software_reset();

volatile uint32_t probe_zeroed;                   // .bss
volatile uint32_t probe_initialised = 0x5EED1234;  // .data
volatile uint32_t probe_command;                  // set from outside while main waits
volatile int32_t probe_divisor = 0;
volatile uint32_t probe_address = 0xA0000001;  // read at run time: the compiler cannot split the access
volatile uint32_t probe_value;                 // what a load gave, or what a store writes
volatile uint32_t probe_loop_counts[2];        // the counted loop's branch and delay-slot counts

// Operands and results of the arithmetic runtime, as the chip computes them.
volatile float probe_floats[4] = {1.5f, -2.75f, 3.0e-3f, 16777217.0f};
volatile double probe_doubles[3] = {2.5, -0.1, 1.0e300};
volatile float probe_float_results[6];
volatile double probe_double_results[5];
volatile int32_t probe_int_results[3];

// Reached once the results and the dirty statics are in place.
__attribute__((noinline)) void probe_ready() { __asm__ volatile(""); }
__attribute__((noinline)) void probe_loop_done() { __asm__ volatile(""); }

// A store in the delay slot of a branch, as the compiler places many.
__attribute__((noinline)) void probe_store_in_delay_slot(uint32_t address, uint32_t value) {
    __asm__ volatile(".set push\n .set noreorder\n b 1f\n sw %1, 0(%0)\n1:\n .set pop\n" : : "r"(address), "r"(value) : "memory");
}

// 1000 passes of a loop whose delay slot counts too: both counts are 1000 only when each pass
// branches back after its delay slot.
__attribute__((noinline)) void probe_counted_loop() {
    uint32_t passes = 0, slots = 0;
    __asm__ volatile(
        ".set push\n .set noreorder\n"
        "   li    $t0, 1000\n"
        "1: addiu %0, %0, 1\n"
        "   bne   %0, $t0, 1b\n"
        "   .globl probe_delay_slot\n"
        "probe_delay_slot:\n"
        "   addiu %1, %1, 1\n"
        ".set pop\n"
        : "+r"(passes), "+r"(slots)
        :
        : "t0");
    probe_loop_counts[0] = passes;
    probe_loop_counts[1] = slots;
}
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
            case 1: probe_value = *reinterpret_cast<volatile uint32_t*>(probe_address); break;
            case 2:  // an integer division by zero: the compiler's trap
                probe_zeroed = 100 / probe_divisor;
                break;
            case 3: _norvo_software_reset(); break;
            case 4: *reinterpret_cast<volatile uint32_t*>(probe_address) = probe_value; break;
            case 5:  // a byte store to an SFR (LATA), which the register layer never makes
                *reinterpret_cast<volatile uint8_t*>(0xBF886030) = 1;
                break;
            case 6: reinterpret_cast<void (*)()>(probe_address)(); break;
            case 8: probe_store_in_delay_slot(probe_address, probe_value); break;
            case 7:
                probe_counted_loop();
                probe_command = 0;
                probe_loop_done();
                break;
            default: break;
        }
    }
}
