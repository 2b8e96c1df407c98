// AD9833 waveform generator: 16-bit words on SPI1 framed by FSYNC (RA0), a shadow of the control
// register, and the frequency and phase arithmetic.
#include "ad9833.h"
#include "pic32mx_sfr.h"
#include "pic_32_bits_module_spi.h"

__u_int16 AD9833_register_word = 0;
__u_int16 AD9833_K = 0;
__u_int16 AD9833_tuning_freq = 0;

namespace ad9833 {

constexpr sfr::IoPin FSYNC = sfr::io_pin(AD9833_FSYNC_pin);  // low while a word is clocked in

// Control register bits (destination bits 15-14 = 00).
constexpr __u_int16 B28 = 0x2000;      // two writes make one 28-bit frequency word, low half first
constexpr __u_int16 HLB = 0x1000;      // with B28 clear: 1 = the write loads the high 14 bits
constexpr __u_int16 FSELECT = 0x0800;  // output from FREQ1
constexpr __u_int16 PSELECT = 0x0400;  // phase from PHASE1
constexpr __u_int16 RESET = 0x0100;
constexpr __u_int16 SLEEP = 0x00C0;    // SLEEP1 (internal clock off) and SLEEP12 (DAC off)
constexpr __u_int16 WAVEFORM = 0x003F; // OPBITEN, DIV2 and MODE with the reserved bits around them
constexpr __u_int16 TRIANGLE = 0x0002; // MODE
constexpr __u_int16 SQUARE = 0x0028;   // OPBITEN | DIV2: the comparator output at the full frequency
constexpr __u_int16 LOW_12_BITS = 0x0FFF;

// Destination bits of the other words.
constexpr __u_int16 FREQ0 = 0x4000, FREQ1 = 0x8000, FREQ_ADDRESS = 0xC000;
constexpr __u_int16 PHASE0 = 0xC000, PHASE1 = 0xE000;

// Function codes.
enum : __u_int8 { full_word = 0, sine, triangle, square, from_freq0, from_freq1, from_phase0, from_phase1,
                  low_half_only, go_to_sleep, wake_up };

// The destination bits of a FREQ0 or FREQ1 write over the low 14 bits of value. Callers check
// the register number first.
static __u_int16 to_frequency_register(__u_int16 value, __u_int8 frequency_register) {
    return static_cast<__u_int16>((value & ~FREQ_ADDRESS) | (frequency_register == 0 ? FREQ0 : FREQ1));
}

static void send_byte(__u_int8 byte) {
    while (SPI1_write_byte(byte) != 0) {
    }
}

}  // namespace ad9833

using ad9833::FSYNC;

void AD9833_write_data(__u_int16 data) {
    FSYNC.port.PORT.put(FSYNC.field, 0);
    ad9833::send_byte(static_cast<__u_int8>(data >> 8));
    ad9833::send_byte(static_cast<__u_int8>(data & 0xFF));
    FSYNC.port.PORT.put(FSYNC.field, 1);
}

__u_int16 AD9833_compose_control_word(__u_int8 function_type) {
    using namespace ad9833;
    __u_int16 word = AD9833_register_word;
    switch (function_type) {
        case full_word: word |= B28; break;
        case sine: word &= ~WAVEFORM; break;
        case triangle: word = (word & ~WAVEFORM) | TRIANGLE; break;
        case square: word = (word & ~WAVEFORM) | SQUARE; break;
        case from_freq0: word &= ~FSELECT; break;
        case from_freq1: word |= FSELECT; break;
        case from_phase0: word &= ~PSELECT; break;
        case from_phase1: word |= PSELECT; break;
        case low_half_only: word &= ~(FREQ_ADDRESS | B28 | HLB); break;  // bits 11-0 only
        case go_to_sleep: word |= SLEEP; break;
        case wake_up: word &= ~SLEEP; break;
        default: return 0;
    }
    AD9833_register_word = word;
    return word;
}

void AD9833_set_function(__u_int8 function_type) {
    using namespace ad9833;
    if (function_type == full_word || function_type == low_half_only || function_type > wake_up) return;
    AD9833_write_data(AD9833_compose_control_word(function_type));
}

void AD9833_initialize(__u_int8 fmclk) {
    FSYNC.port.PORT.put(FSYNC.field, 1);  // latch high first: no frame begins while the pin becomes an output
    FSYNC.port.TRIS.put(FSYNC.field, 0);
    SPI1_baudrate(2);
    SPI1_mode(2);
    SPI1_open(SPI_master);
    AD9833_register_word = 0;
    AD9833_tuning_freq = 0;
    // 2^28 / (fmclk x 10^5) frequency-word units per 10 Hz. A clock of 0 would divide by zero
    // (a trap, and the chip resets); it gives no frequency at all instead.
    AD9833_K = fmclk == 0 ? 0 : static_cast<__u_int16>((1u << 28) / (static_cast<__u_int32>(fmclk) * 100000u));
    AD9833_write_data(ad9833::RESET);
    // The first control word these send (B28 without RESET) also ends the reset.
    AD9833_set_frequency(0, 0);
    AD9833_set_frequency(0, 1);
    AD9833_set_phase(0, 0);
    AD9833_set_phase(0, 1);
    AD9833_set_function(ad9833::from_freq0);
    AD9833_set_function(ad9833::from_phase0);
    AD9833_set_function(ad9833::sine);
}

void AD9833_set_frequency(__u_int32 freq_value, __u_int8 frequency_register) {
    // Without destination bits the halves would reach the chip as control words.
    if (frequency_register > 1) return;
    const __u_int32 word = (freq_value / 10u) * AD9833_K;
    const __u_int16 low = static_cast<__u_int16>(word & 0x3FFF);           // bits 13-0
    const __u_int16 high = static_cast<__u_int16>((word << 2) >> 16);     // bits 27-14
    AD9833_tuning_freq = low;
    AD9833_write_data(AD9833_compose_control_word(ad9833::full_word));
    AD9833_write_data(ad9833::to_frequency_register(low, frequency_register));
    AD9833_write_data(ad9833::to_frequency_register(high, frequency_register));
}

void AD9833_tuning_frequency(__u_int8 tuning_step, __u_int8 direction, __u_int8 frequency_register) {
    if (frequency_register > 1) return;
    if (direction == 0) {
        AD9833_tuning_freq = static_cast<__u_int16>(AD9833_tuning_freq - tuning_step);
    } else if (direction == 1) {
        AD9833_tuning_freq = static_cast<__u_int16>(AD9833_tuning_freq + tuning_step);
    }
    // A carry or borrow out of the 14 data bits is overwritten by the destination bits.
    AD9833_tuning_freq = ad9833::to_frequency_register(AD9833_tuning_freq, frequency_register);
    AD9833_write_data(AD9833_compose_control_word(ad9833::low_half_only));
    AD9833_write_data(AD9833_tuning_freq);
}

void AD9833_set_phase(__u_int32 phase_value, __u_int8 phase_register) {
    if (phase_register > 1) return;
    // 4096 steps per 360 degrees: 1137/1000 per tenth of a degree, truncated (3600 gives 4093).
    const __u_int16 p = static_cast<__u_int16>((phase_value * 1137u) / 1000u);
    AD9833_write_data(static_cast<__u_int16>((p & ad9833::LOW_12_BITS) | (phase_register == 0 ? ad9833::PHASE0 : ad9833::PHASE1)));
}
