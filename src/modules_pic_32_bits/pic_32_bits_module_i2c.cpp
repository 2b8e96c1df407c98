// I2C1 and I2C2 as polled masters: bus conditions, single bytes, the speed setting and the
// register transactions, which all run in one frame. One body of code serves both instances.
#include "pic_32_bits_module_i2c.h"
#include "pic32mx_sfr.h"

#if defined(I2C_FIXED_DIVIDER) == defined(I2C_PERIPHERAL_CLOCK_KHZ)
#error "an image with the I2C module sets exactly one of I2C_FIXED_DIVIDER and I2C_PERIPHERAL_CLOCK_KHZ"
#endif

namespace i2c_module {

using namespace sfr::I2CCON_;
using namespace sfr::I2CSTAT_;

// One instance: its registers (the pins SCLx and SDAx are the chip's own).
struct I2c {
    sfr::I2cBlock regs;
};
inline constexpr I2c i2c1{sfr::I2C1};
inline constexpr I2c i2c2{sfr::I2C2};

// ---- Speed ---------------------------------------------------------------------------------

#if defined(I2C_PERIPHERAL_CLOCK_KHZ)
// The chip forbids the dividers 0 and 1, and I2CxBRG has 12 bits.
constexpr __u_int16 fastest_divider = 2, slowest_divider = 0x0FFF;

// BRG = Fpb / (2 x Fscl) - 2 with both clocks in kHz (the chip's rule without its pulse-gobbler
// term). A speed of 0 or one out of reach gets the nearest divider the chip allows.
constexpr __u_int16 divider_for(__u_int16 khz) {
    if (khz == 0) return slowest_divider;
    const __u_int32 q = static_cast<__u_int32>(I2C_PERIPHERAL_CLOCK_KHZ) / (2u * khz);
    if (q < fastest_divider + 2u) return fastest_divider;
    if (q - 2u > slowest_divider) return slowest_divider;
    return static_cast<__u_int16>(q - 2u);
}
#endif

template <const I2c& I>
void baud_rate(__u_int16 khz) {
#if defined(I2C_FIXED_DIVIDER)
    (void)khz;  // this edition runs the bus at one speed whatever is asked for
    I.regs.BRG.write(I2C_FIXED_DIVIDER);
#else
    I.regs.BRG.write(divider_for(khz));
#endif
}

// ---- Module and bus conditions ---------------------------------------------------------------

template <const I2c& I>
void open(__u_int8 device_type) {
    I.regs.STAT.put(BCL, 0);
    I.regs.STAT.put(IWCOL, 0);
    I.regs.STAT.put(I2COV, 0);
    I.regs.CON.put(SIDL, 0);
    I.regs.CON.put(A10M, 0);
    I.regs.CON.put(DISSLW, (device_type & I2C_slew_rate_off) ? 1 : 0);
    I.regs.CON.put(ON, 1);
    (void)I.regs.RCV.read();
}

template <const I2c& I>
void close() {
    I.regs.CON.put(ON, 0);
}

template <const I2c& I>
void set_slave_address(__u_int16 address) {
    I.regs.ADD.write(address);
}

// ACKEN is not polled here: the acknowledge sequences wait for it themselves.
template <const I2c& I>
void wait_idle() {
    while (I.regs.STAT.test(TBF) || I.regs.STAT.test(TRSTAT) || I.regs.CON.test(RCEN) ||
           I.regs.CON.test(PEN) || I.regs.CON.test(RSEN) || I.regs.CON.test(SEN)) {
    }
}

// Set a sequence bit and spin until the hardware clears it at the end of the sequence (or of a
// bus collision, which ends the sequence too).
template <const I2c& I>
void run_sequence(sfr::Field bit) {
    I.regs.CON.put(bit, 1);
    while (I.regs.CON.test(bit)) {
    }
}

template <const I2c& I>
void acknowledge(bool negative) {
    I.regs.CON.put(ACKDT, negative ? 1 : 0);
    run_sequence<I>(ACKEN);
}

template <const I2c& I>
__s_int8 write_byte(__u_int8 byte_to_send) {
    // Flags left by an earlier operation do not count.
    I.regs.STAT.put(BCL, 0);
    I.regs.STAT.put(IWCOL, 0);
    I.regs.STAT.put(I2COV, 0);
    I.regs.TRN.write(byte_to_send);
    if (I.regs.STAT.test(IWCOL)) return -1;  // refused in the same access: nothing to wait for
    while (I.regs.STAT.test(TBF)) {
    }
    wait_idle<I>();  // the acknowledge bit has been clocked
    return I.regs.STAT.test(ACKSTAT) ? -2 : 0;
}

template <const I2c& I>
void reset_write_collision_flag() {
    I.regs.STAT.put(IWCOL, 0);
}

// ---- Register transactions -------------------------------------------------------------------

// How a transaction ended. A collision at START or at the repeated START gives up at once, with
// no STOP (the hardware has already let go of the bus); one at the final STOP comes after every
// byte has been moved.
enum class Outcome : __u_int8 { done, refused, lost_bus, collided_at_stop };

constexpr __s_int8 status_of(Outcome outcome) {
    return outcome == Outcome::done ? 0 : outcome == Outcome::refused ? -3 : -1;
}

template <const I2c& I>
bool collided() {
    return I.regs.STAT.test(BCL);
}

// The frame of every transaction: idle wait, START, the control byte, the bytes of `out`; for a
// read, a repeated START, the control byte for reading and `in_size` bytes received (each
// acknowledged but the last); then STOP. A refused byte skips the rest and ends with STOP.
template <const I2c& I>
Outcome transaction(__u_int8 control_byte, const __u_int8* out, __u_int8 out_size, __u_int8* in, __u_int8 in_size) {
    wait_idle<I>();
    // A collision that an earlier transaction reported is still flagged; cleared here, BCL after
    // this START means a collision in this transaction.
    I.regs.STAT.put(BCL, 0);
    I.regs.STAT.put(IWCOL, 0);
    run_sequence<I>(SEN);
    if (collided<I>()) return Outcome::lost_bus;
    bool sent = write_byte<I>(control_byte) == 0;
    for (__u_int8 i = 0; sent && i < out_size; ++i) sent = write_byte<I>(out[i]) == 0;
    if (sent && in_size != 0) {
        run_sequence<I>(RSEN);
        if (collided<I>()) return Outcome::lost_bus;
        sent = write_byte<I>(static_cast<__u_int8>(control_byte + 1)) == 0;
        for (__u_int8 i = 0; sent && i < in_size; ++i) {
            run_sequence<I>(RCEN);
            acknowledge<I>(i + 1 == in_size);  // the last byte of a read is not acknowledged
            in[i] = static_cast<__u_int8>(I.regs.RCV.read());
        }
    }
    run_sequence<I>(PEN);
    if (!sent) return Outcome::refused;
    return collided<I>() ? Outcome::collided_at_stop : Outcome::done;
}

template <const I2c& I>
__s_int8 write_register(__u_int8 control_byte, __u_int8 register_address, __u_int8 data) {
    const __u_int8 out[] = {register_address, data};
    return status_of(transaction<I>(control_byte, out, 2, nullptr, 0));
}

template <const I2c& I>
__s_int8 read_register(__u_int8 control_byte, __u_int8 register_address, __u_int8* data) {
    __u_int8 in[1];
    const Outcome outcome = transaction<I>(control_byte, &register_address, 1, in, 1);
    if (outcome == Outcome::done) *data = in[0];  // a collision at STOP drops the byte
    return status_of(outcome);
}

template <const I2c& I>
__s_int8 write_word(__u_int8 control_byte, __u_int8 register_address, __u_int16 data) {
    const __u_int8 out[] = {register_address, static_cast<__u_int8>(data >> 8), static_cast<__u_int8>(data & 0xFF)};
    return status_of(transaction<I>(control_byte, out, 3, nullptr, 0));
}

template <const I2c& I>
__s_int8 read_word(__u_int8 control_byte, __u_int8 register_address, __u_int16* data) {
    __u_int8 in[2];
    const Outcome outcome = transaction<I>(control_byte, &register_address, 1, in, 2);
    // The word is stored as it arrives, before the STOP that may still collide.
    if (outcome == Outcome::done || outcome == Outcome::collided_at_stop)
        *data = static_cast<__u_int16>((in[0] << 8) | in[1]);
    return status_of(outcome);
}

#if defined(I2C_ARRAY_WRITE)
template <const I2c& I>
__s_int8 write_array(__u_int8 control_byte, const __u_int8* data, __u_int8 array_size) {
    return status_of(transaction<I>(control_byte, data, array_size, nullptr, 0));
}
#endif

}  // namespace i2c_module

using i2c_module::i2c1;
using i2c_module::i2c2;
using i2c_module::run_sequence;

void I2C1_open(__u_int8 device_type) { i2c_module::open<i2c1>(device_type); }
void I2C1_close(void) { i2c_module::close<i2c1>(); }
void I2C1_baud_rate(__u_int16 bus_baud_rate_KHZ) { i2c_module::baud_rate<i2c1>(bus_baud_rate_KHZ); }
void I2C1_set_slave_address(__u_int16 device_address) { i2c_module::set_slave_address<i2c1>(device_address); }
void I2C1_wait_bus_IDLE(void) { i2c_module::wait_idle<i2c1>(); }
void I2C1_start_bit(void) { run_sequence<i2c1>(sfr::I2CCON_::SEN); }
void I2C1_stop_bit(void) { run_sequence<i2c1>(sfr::I2CCON_::PEN); }
void I2C1_ACK(void) { i2c_module::acknowledge<i2c1>(false); }
void I2C1_negative_ACK(void) { i2c_module::acknowledge<i2c1>(true); }
__s_int8 I2C1_write_byte(__u_int8 byte_to_send) { return i2c_module::write_byte<i2c1>(byte_to_send); }
void I2C1_reset_write_collision_flag(void) { i2c_module::reset_write_collision_flag<i2c1>(); }

void I2C2_open(__u_int8 device_type) { i2c_module::open<i2c2>(device_type); }
void I2C2_close(void) { i2c_module::close<i2c2>(); }
void I2C2_baud_rate(__u_int16 bus_baud_rate_KHZ) { i2c_module::baud_rate<i2c2>(bus_baud_rate_KHZ); }
void I2C2_set_slave_address(__u_int16 device_address) { i2c_module::set_slave_address<i2c2>(device_address); }
void I2C2_wait_bus_IDLE(void) { i2c_module::wait_idle<i2c2>(); }
void I2C2_start_bit(void) { run_sequence<i2c2>(sfr::I2CCON_::SEN); }
void I2C2_stop_bit(void) { run_sequence<i2c2>(sfr::I2CCON_::PEN); }
void I2C2_ACK(void) { i2c_module::acknowledge<i2c2>(false); }
void I2C2_negative_ACK(void) { i2c_module::acknowledge<i2c2>(true); }
__s_int8 I2C2_write_byte(__u_int8 byte_to_send) { return i2c_module::write_byte<i2c2>(byte_to_send); }
void I2C2_reset_write_collision_flag(void) { i2c_module::reset_write_collision_flag<i2c2>(); }

__s_int8 I2C1_write_byte_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8 data) {
    return i2c_module::write_register<i2c1>(control_byte, register_address, data);
}
__s_int8 I2C1_read_byte_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8* data) {
    return i2c_module::read_register<i2c1>(control_byte, register_address, data);
}
__s_int8 I2C1_write_word_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16 data) {
    return i2c_module::write_word<i2c1>(control_byte, register_address, data);
}
__s_int8 I2C1_read_word_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16* data) {
    return i2c_module::read_word<i2c1>(control_byte, register_address, data);
}

__s_int8 I2C2_write_byte_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8 data) {
    return i2c_module::write_register<i2c2>(control_byte, register_address, data);
}
__s_int8 I2C2_read_byte_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int8* data) {
    return i2c_module::read_register<i2c2>(control_byte, register_address, data);
}
__s_int8 I2C2_write_word_to_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16 data) {
    return i2c_module::write_word<i2c2>(control_byte, register_address, data);
}
__s_int8 I2C2_read_word_from_external_device(__u_int8 control_byte, __u_int8 register_address, __u_int16* data) {
    return i2c_module::read_word<i2c2>(control_byte, register_address, data);
}

#if defined(I2C_ARRAY_WRITE)
__s_int8 I2C1_write_array_to_external_device(__u_int8 control_byte, const __u_int8* data, __u_int8 array_size) {
    return i2c_module::write_array<i2c1>(control_byte, data, array_size);
}
__s_int8 I2C2_write_array_to_external_device(__u_int8 control_byte, const __u_int8* data, __u_int8 array_size) {
    return i2c_module::write_array<i2c2>(control_byte, data, array_size);
}
#endif
