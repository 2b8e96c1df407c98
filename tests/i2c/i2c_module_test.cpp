// The I2C module in the speed edition it is built for, on both instances, against the I2C model,
// register devices on the bus and the bus's injected faults.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "pic32mx_hw.h"
#include "pic_32_bits_module_i2c.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"
#include "sim/devices/register_map.h"
#include "sim/i2c.h"
#include "sim/i2c_bus.h"

// Two steps are needed because # doesn't expand its operand: STR expands its argument first, then
// STR2 quotes the result. STR2(TEST_PART) alone would give the text TEST_PART instead of the
// part's name.
#define STR2(x) #x
#define STR(x) STR2(x)

namespace {

using namespace sim::i2c;
using sim::I2cCondition;
using sim::I2cLog;

// One instance as the tests see it.
struct Instance {
    int number;
    // I2C_OPERATIONS fills these pointers by position. Several share a type, for example start and
    // stop, or baud_rate and set_slave_address, so swapping two of them here or in the macro still
    // compiles and drives the wrong operation.
    void (*open)(__u_int8);
    void (*baud_rate)(__u_int16);
    void (*set_slave_address)(__u_int16);
    void (*wait_idle)();
    void (*start)();
    void (*stop)();
    __s_int8 (*write_byte)(__u_int8);
    void (*reset_write_collision_flag)();
    __s_int8 (*write_register)(__u_int8, __u_int8, __u_int8);
    __s_int8 (*read_register)(__u_int8, __u_int8, __u_int8*);
    __s_int8 (*write_word)(__u_int8, __u_int8, __u_int16);
    __s_int8 (*read_word)(__u_int8, __u_int8, __u_int16*);
#if defined(I2C_ARRAY_WRITE)
    // Last on purpose: builds without the array write drop both this member and its initializer,
    // and the positions before it stay the same.
    __s_int8 (*write_array)(__u_int8, const __u_int8*, __u_int8);
#endif
    // Register offsets are added to this address, which lets one test body serve both instances.
    std::uint32_t base() const { return number == 1 ? 0xBF805000 : 0xBF805100; }
};

// The twin operations of I2Cn, in the order of Instance.
#if defined(I2C_ARRAY_WRITE)
#define I2C_ARRAY_OPERATION(n) , I2C##n##_write_array_to_external_device
#else
#define I2C_ARRAY_OPERATION(n)
#endif
// The last entry has no comma before it, since I2C_ARRAY_OPERATION brings its own when it expands
// to something. The argument must be a literal digit, because ## pastes it unexpanded.
#define I2C_OPERATIONS(n)                                                                                      \
    n, I2C##n##_open, I2C##n##_baud_rate, I2C##n##_set_slave_address, I2C##n##_wait_bus_IDLE, I2C##n##_start_bit, \
        I2C##n##_stop_bit, I2C##n##_write_byte, I2C##n##_reset_write_collision_flag,                              \
        I2C##n##_write_byte_to_external_device, I2C##n##_read_byte_from_external_device,                          \
        I2C##n##_write_word_to_external_device, I2C##n##_read_word_from_external_device I2C_ARRAY_OPERATION(n)

const Instance i2c1{I2C_OPERATIONS(1)};
const Instance i2c2{I2C_OPERATIONS(2)};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Instance. Without it a failure would print the struct as raw bytes.
void PrintTo(const Instance& instance, std::ostream* out) { *out << "I2C" << instance.number; }

constexpr std::uint32_t CON = 0x00, STAT = 0x10, ADD = 0x20, BRG = 0x40, TRN = 0x50, RCV = 0x60;
// Writing to a register's address plus 8 sets the bits that are 1 in the value and leaves the
// others alone, so CON + SET can start one action without a read-modify-write.
constexpr std::uint32_t SET = 8;
constexpr std::uint32_t SEN = 1u << 0, RCEN = 1u << 3, DISSLW = 1u << 9, A10M = 1u << 10, SIDL = 1u << 13, ON = 1u << 15;
// BCL, IWCOL and I2COV stay set until software clears them, whereas TRSTAT follows the byte in
// progress, its acknowledge bit included. ACKSTAT set means the last byte was not acknowledged.
constexpr std::uint32_t RBF = 1u << 1, R_W = 1u << 2, I2COV = 1u << 6, IWCOL = 1u << 7, BCL = 1u << 10,
                        TRSTAT = 1u << 14, ACKSTAT = 1u << 15;
constexpr std::uint32_t ANSELB = 0xBF886100;

// Each test body runs once per instance with a fresh fixture, so registers, device contents,
// faults and the log start anew. Tests drive the module through the i2c pointers or by raw
// register writes, then judge it by return values, by reg() and by the bus log.
class I2cModule : public ::testing::TestWithParam<Instance> {
protected:
    void SetUp() override {
        board.set_time_budget(chip.cycles(2.0));  // a wait that never ends fails the test
        hw::write32(ANSELB, 0);                   // SDA2 and SCL2 are analog pins after reset
        for (sim::I2cDevice* d : {&sensor, &rtc, &light, &panel}) d->set_max_scl_hz(400e3);  // fast-mode parts
        // These are the values the read tests expect: 0x59 for the byte read, and 0x30 then 0x01
        // in consecutive registers for the word 0x3001.
        rtc.reg(0x00) = 0x59;
        light.reg(0x7F) = 0x30;
        light.reg(0x80) = 0x01;
        // Bit 7 of the argument is clear, so slew rate control stays on. Tests that set no speed
        // of their own run at the 100 kHz asked for next.
        i2c.open(8);
        i2c.baud_rate(100);
        bus.clear_log();
    }
    std::uint32_t reg(std::uint32_t offset) { return chip.peek(i2c.base() + offset); }

    // The members initialize in declaration order and depend on it: bus needs i2c.number and
    // board, and the devices need bus. Moving one up would use a reference before it is bound.
    const Instance& i2c = GetParam();
    sim::Board board{sim::part_named(STR(TEST_PART)), TEST_CRYSTAL_HZ};
    sim::Chip& chip = board.chip();
    sim::I2cBus& bus = board.i2c(i2c.number);
    // Register devices at the control bytes 0xD0, 0xDE, 0x88 and 0x78.
    sim::I2cRegisterDevice& sensor = bus.attach<sim::I2cRegisterDevice>("SENSOR", 0x68);
    // The control byte is the 7-bit address shifted left by one, with bit 0 set for a read: 0x6F
    // gives 0xDE to write and 0xDF to read.
    sim::I2cRegisterDevice& rtc = bus.attach<sim::I2cRegisterDevice>("RTC", 0x6F);
    sim::I2cRegisterDevice& light = bus.attach<sim::I2cRegisterDevice>("LIGHT", 0x44);
    sim::I2cRegisterDevice& panel = bus.attach<sim::I2cRegisterDevice>("PANEL", 0x3C);
};

// ---- Speed ----------------------------------------------------------------------------------

// The dividers of the table the images rely on, and the nearest legal divider for speeds out
// of range (the chip forbids 0 and 1 and has 12 bits).
TEST_P(I2cModule, TheSpeedSettingWritesTheDividerOfItsEdition) {
    struct Case {
        __u_int16 khz;
        std::uint32_t divider;
    };
#if defined(I2C_FIXED_DIVIDER)
    // In this edition the requested speed has no influence, not even at the extremes of the
    // argument.
    const std::vector<Case> cases = {{100, 96}, {400, 96}, {0, 96}, {65535, 96}};
#elif I2C_PERIPHERAL_CLOCK_KHZ == 20000
    // The divider is clock / (2 * speed) - 2, held between 2 and 4095: 20000 / 200 - 2 = 98 for
    // 100 kHz. At 5000 kHz the result is 0 and becomes 2; at 1 kHz it is 9998 and becomes 4095.
    // Twice 32768 is 65536, which is 0 in 16 bits, so that case catches a doubling done too
    // narrowly.
    const std::vector<Case> cases = {{100, 98}, {400, 23}, {50, 198}, {200, 48},
                                     {0, 4095}, {1, 4095}, {5000, 2}, {32768, 2}, {40000, 2}, {65535, 2}};
#elif I2C_PERIPHERAL_CLOCK_KHZ == 32000
    const std::vector<Case> cases = {{100, 158}, {400, 38}, {0, 4095}, {3, 4095}, {4, 3998}, {8000, 2}, {32768, 2}};
#else
    const std::vector<Case> cases = {{100, 78}, {400, 18}, {0, 4095}, {1000, 6}, {3000, 2}, {32768, 2}};
#endif
    for (const Case& c : cases) {
        i2c.baud_rate(c.khz);
        EXPECT_EQ(reg(BRG), c.divider) << c.khz << " kHz";
    }
}

// One byte on the bus takes nine SCL periods; measured from the TRN write to the end of TRSTAT.
TEST_P(I2cModule, TheBusRunsAtTheRateItsDividerGives) {
    for (__u_int16 khz : {100, 400}) {
        i2c.baud_rate(khz);
        i2c.start();
        // TRN is written directly so that the clock reading on the next line falls right after the
        // write, without the driver's own waiting in the measured span.
        hw::write32(i2c.base() + TRN, 0xD0);
        const sim::Cycles written = chip.now();
        while (hw::read32(i2c.base() + STAT) & TRSTAT) {
        }
        const double scl_hz = 9 / chip.seconds(chip.now() - written);
        i2c.stop();
        // The chip's rule: half a period is BRG + 2 peripheral clocks and the pulse gobbler's 104 ns.
        const double expected = 1 / (2 * ((reg(BRG) + 2.0) / TEST_CRYSTAL_HZ + 104e-9));
        std::printf("I2C%d asked %u kHz at %d MHz: BRG %u, SCL %.1f kHz measured\n", i2c.number, khz,
                    TEST_CRYSTAL_HZ / 1000000, reg(BRG), scl_hz / 1000);
        EXPECT_NEAR(scl_hz, expected, 0.01 * expected) << khz << " kHz";
#if !defined(I2C_FIXED_DIVIDER)
        EXPECT_LE(scl_hz, khz * 1000.0) << "never faster than asked";
        EXPECT_GT(scl_hz, khz * 900.0) << khz << " kHz";
#endif
    }
}

// ---- Open, slave address, idle wait ------------------------------------------------------------

TEST_P(I2cModule, OpenTakesSlewRateControlFromBit7AndClearsTheFlagsLeftBefore) {
    // Values with bit 7 clear and differing low bits show that only bit 7 decides: 8 and 0x88
    // differ in nothing else.
    const struct {
        __u_int8 device_type;
        bool slew_rate_off;
    } cases[] = {{8, false}, {6, false}, {0, false}, {0x88, true}, {0x80, true}};
    for (auto c : cases) {
        // Leave a collision, a write collision and a receive overflow behind.
        bus.collide(I2cCondition::start);
        i2c.start();
        // The order of these steps matters. The receive started here keeps the module busy, so the
        // TRN write that follows is refused and sets IWCOL. Its byte is never read, so RBF stays
        // set and the second receive overflows into I2COV.
        hw::write32(i2c.base() + CON + SET, RCEN);
        hw::write32(i2c.base() + TRN, 0x00);
        i2c.wait_idle();
        hw::write32(i2c.base() + CON + SET, RCEN);
        i2c.wait_idle();
        // Two unrelated control bits are set as well, to show that open() replaces the old
        // configuration instead of adding to it.
        hw::write32(i2c.base() + CON + SET, SIDL | A10M);
        // Proves the flags really are set; otherwise the check after open() could pass without
        // open() clearing anything.
        ASSERT_EQ(reg(STAT) & (BCL | IWCOL | I2COV | RBF), BCL | IWCOL | I2COV | RBF);
        i2c.open(c.device_type);
        EXPECT_EQ((reg(CON) & DISSLW) != 0, c.slew_rate_off) << "device type " << int(c.device_type);
        EXPECT_EQ(reg(CON) & (SIDL | A10M | ON), ON);
        EXPECT_EQ(reg(STAT) & (BCL | IWCOL | I2COV | RBF), 0u) << "device type " << int(c.device_type);
    }
}

TEST_P(I2cModule, TheSlaveAddressIsTheSevenBitAddressUnshifted) {
    i2c.set_slave_address(0x53);
    EXPECT_EQ(reg(ADD), 0x0053u);
    auto& master = board.add<sim::I2cMasterPeer>("MASTER", i2c.number, 100e3);
    // Address 0x53 appears on the bus as 0xA6 or 0xA7. 0xA4 and 0xA8 are the neighbouring
    // addresses 0x52 and 0x54, and a control byte of 0x53 would match only if the register were
    // compared unshifted.
    const struct {
        std::uint8_t control;
        bool answered;
        std::uint32_t read_write;
    } cases[] = {{0xA6, true, 0}, {0xA7, true, R_W}, {0xA4, false, 0}, {0xA8, false, 0}, {0x53, false, 0}};
    for (auto c : cases) {
        master.write({c.control});
        while (!master.idle()) chip.clock().advance(100);
        EXPECT_EQ(master.sent().back().acknowledged.at(0), c.answered) << std::hex << int(c.control);
        EXPECT_EQ((reg(STAT) & RBF) != 0, c.answered) << std::hex << int(c.control);
        if (c.answered) {
            EXPECT_EQ(reg(STAT) & R_W, c.read_write) << std::hex << int(c.control);
            // Besides checking the byte, this read empties the receive buffer and clears RBF.
            // Without it the unanswered cases that follow would still find RBF set.
            EXPECT_EQ(hw::read32(i2c.base() + RCV), c.control) << "the address byte waits in I2CxRCV";
        }
    }
}

TEST_P(I2cModule, TheIdleWaitOnAnIdleModuleReadsEachBitOnce) {
    const sim::Cycles before = chip.now();
    i2c.wait_idle();
    // The count is exact, so a change to the bits that the wait polls shows up here and in the
    // ACKSTAT test, which expects the same 24 cycles.
    EXPECT_EQ(chip.now() - before, 6u * 4u) << "six register reads of four cycles";
}

// ---- Single bytes ------------------------------------------------------------------------------

TEST_P(I2cModule, AByteWrittenWhileBusyIsRefusedAtOnceAndTheFlagCanBeReset) {
    // Setting SEN by hand returns while the START is still under way, which provides the busy
    // module this test needs.
    hw::write32(i2c.base() + CON + SET, SEN);
    const sim::Cycles before = chip.now();
    EXPECT_EQ(i2c.write_byte(0xD0), -1);
    EXPECT_LT(chip.now() - before, 40u) << "nothing is waited for";
    EXPECT_TRUE(reg(STAT) & IWCOL);
    i2c.reset_write_collision_flag();
    EXPECT_FALSE(reg(STAT) & IWCOL);
    i2c.wait_idle();
    EXPECT_EQ(i2c.write_byte(0xD0), 0) << "once the START is over the byte goes";
    i2c.wait_idle();
    i2c.stop();
}

TEST_P(I2cModule, AByteNobodyAcknowledgesGivesMinus2AndLeavesAckstatUntilTheNextOne) {
    i2c.wait_idle();
    i2c.start();
    // No device sits at 0xA0. A single byte reports a missing acknowledge as -2, whereas the
    // register transactions report it as -3.
    EXPECT_EQ(i2c.write_byte(0xA0), -2);
    EXPECT_TRUE(reg(STAT) & ACKSTAT);
    const sim::Cycles before = chip.now();
    i2c.wait_idle();
    EXPECT_EQ(chip.now() - before, 24u) << "ACKSTAT is a result: the idle wait does not wait on it";
    i2c.stop();
    i2c.start();
    EXPECT_EQ(i2c.write_byte(0xD0), 0);
    EXPECT_FALSE(reg(STAT) & ACKSTAT);
    i2c.stop();
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0xA0, nack), stop, start, write(0xD0, ack), stop}));
}

// ---- Register transactions ---------------------------------------------------------------------

TEST_P(I2cModule, EachTransactionPutsExactlyItsBytesOnTheBus) {
    __u_int8 byte = 0;
    __u_int16 word = 0;
    // The lambdas capture byte and word by reference, so the values read are still there to check
    // after the loop. Callers pass the even control byte for reads too; the driver sets bit 0
    // after the repeated START, and it refuses the last byte it receives to end the read.
    const struct Case {
        const char* what;
        std::function<__s_int8()> run;
        I2cLog expected;
    } cases[] = {
        {"byte write", [&] { return i2c.write_register(0xD0, 0x07, 0x10); },
         {start, write(0xD0, ack), write(0x07, ack), write(0x10, ack), stop}},
        {"byte read", [&] { return i2c.read_register(0xDE, 0x00, &byte); },
         {start, write(0xDE, ack), write(0x00, ack), restart, write(0xDF, ack), read(0x59, nack), stop}},
        {"word write", [&] { return i2c.write_word(0x88, 0x01, 0x3001); },
         {start, write(0x88, ack), write(0x01, ack), write(0x30, ack), write(0x01, ack), stop}},
        {"word read", [&] { return i2c.read_word(0x88, 0x7F, &word); },
         {start, write(0x88, ack), write(0x7F, ack), restart, write(0x89, ack), read(0x30, ack), read(0x01, nack), stop}},
    };
    for (const Case& c : cases) {
        bus.clear_log();
        EXPECT_EQ(c.run(), 0) << c.what;
        EXPECT_EQ(bus.log(), c.expected) << c.what << ": " << sim::to_string(bus.log());
    }
    EXPECT_EQ(sensor.reg(0x07), 0x10);
    EXPECT_EQ(byte, 0x59);
    // The word goes out high byte first and the device advances its register pointer, so 0x3001
    // written at 0x01 leaves 0x30 there and 0x01 in the next register.
    EXPECT_EQ(light.reg(0x01), 0x30);
    EXPECT_EQ(light.reg(0x02), 0x01);
    EXPECT_EQ(word, 0x3001) << "the first byte received is the high byte";
}

#if defined(I2C_ARRAY_WRITE)
TEST_P(I2cModule, AnArrayWriteSendsTheControlByteAndTheArrayOnly) {
    const __u_int8 data[] = {0x00, 0xAE, 0xAF};
    EXPECT_EQ(i2c.write_array(0x78, data, 3), 0);
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x78, ack), write(0x00, ack), write(0xAE, ack), write(0xAF, ack), stop}));
    bus.clear_log();
    // A length of zero is no error: the control byte still goes out between START and STOP, and
    // the result is 0.
    EXPECT_EQ(i2c.write_array(0x78, data, 0), 0);
    EXPECT_EQ(bus.log(), (I2cLog{start, write(0x78, ack), stop}));
    EXPECT_EQ(panel.reg(0x00), 0xAE) << "the device took data[0] as its pointer";
}
#endif

// Every fault the bus can inject, on each kind of transaction: the status code, what crossed the
// bus, and whether the caller's out-parameter was written (0xEE / 0xEEEE = untouched).
TEST_P(I2cModule, FaultsGiveTheirStatusCodesAndBusSequences) {
    enum Op { byte_write, byte_read, word_write, word_read };
    // Each helper returns a closure that applies the fault later. The inner lambda captures by
    // value because the helper's parameter is gone by the time inject runs.
    const auto absent = [](std::uint8_t address) { return [address](sim::I2cBus& b) { b.set_absent(address); }; };
    // Positions count the transmitted bytes from 0, the control byte included. In a byte read,
    // position 2 is therefore the second control byte, 0xDF, while in a byte write it is the data.
    const auto refuse = [](int position) { return [position](sim::I2cBus& b) { b.nack_byte(position); }; };
    const auto collide = [](I2cCondition at) { return [at](sim::I2cBus& b) { b.collide(at); }; };
    const struct Case {
        const char* what;
        std::function<void(sim::I2cBus&)> inject;
        Op op;
        // A refused byte gives -3 and the transaction still ends with a STOP; a collision gives -1
        // and nothing more follows on the bus.
        __s_int8 status;
        I2cLog expected;
        bool stored;
    } cases[] = {
        {"absent device, byte read", absent(0x6F), byte_read, -3, {start, write(0xDE, nack), stop}, false},
        {"absent device, word read", absent(0x44), word_read, -3, {start, write(0x88, nack), stop}, false},
        {"control byte refused, byte write", refuse(0), byte_write, -3, {start, write(0xD0, nack), stop}, false},
        {"register refused, word write", refuse(1), word_write, -3, {start, write(0x88, ack), write(0x01, nack), stop}, false},
        {"data refused, byte write", refuse(2), byte_write, -3,
         {start, write(0xD0, ack), write(0x07, ack), write(0x10, nack), stop}, false},
        {"low byte refused, word write", refuse(3), word_write, -3,
         {start, write(0x88, ack), write(0x01, ack), write(0x30, ack), write(0x01, nack), stop}, false},
        {"read control byte refused, byte read", refuse(2), byte_read, -3,
         {start, write(0xDE, ack), write(0x00, ack), restart, write(0xDF, nack), stop}, false},
        {"collision at START, byte write", collide(I2cCondition::start), byte_write, -1,
         {collision(I2cCondition::start)}, false},
        {"collision at START, word read", collide(I2cCondition::start), word_read, -1,
         {collision(I2cCondition::start)}, false},
        {"collision at repeated START, byte read", collide(I2cCondition::restart), byte_read, -1,
         {start, write(0xDE, ack), write(0x00, ack), collision(I2cCondition::restart)}, false},
        {"collision at STOP, byte write", collide(I2cCondition::stop), byte_write, -1,
         {start, write(0xD0, ack), write(0x07, ack), write(0x10, ack), collision(I2cCondition::stop)}, false},
        {"collision at STOP, byte read: the byte is dropped", collide(I2cCondition::stop), byte_read, -1,
         {start, write(0xDE, ack), write(0x00, ack), restart, write(0xDF, ack), read(0x59, nack),
          collision(I2cCondition::stop)}, false},
        {"collision at STOP, word read: the word is stored", collide(I2cCondition::stop), word_read, -1,
         {start, write(0x88, ack), write(0x7F, ack), restart, write(0x89, ack), read(0x30, ack), read(0x01, nack),
          collision(I2cCondition::stop)}, true},
    };
    for (const Case& c : cases) {
        // Faults are cleared first so that one case's absent device or refused byte can't reach
        // the next.
        bus.clear_faults();
        bus.clear_log();
        sensor.reg(0x07) = 0;
        c.inject(bus);
        // The fill values differ from what the devices return, 0x59 and 0x3001, so an
        // out-parameter that was written can't pass for an untouched one.
        __u_int8 byte = 0xEE;
        __u_int16 word = 0xEEEE;
        __s_int8 status = 0;
        switch (c.op) {
            case byte_write: status = i2c.write_register(0xD0, 0x07, 0x10); break;
            case byte_read: status = i2c.read_register(0xDE, 0x00, &byte); break;
            case word_write: status = i2c.write_word(0x88, 0x01, 0x3001); break;
            case word_read: status = i2c.read_word(0x88, 0x7F, &word); break;
        }
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(bus.log(), c.expected) << c.what << ": " << sim::to_string(bus.log());
        if (c.op == byte_read) {
            EXPECT_EQ(byte, c.stored ? 0x59 : 0xEE) << c.what;
        } else if (c.op == word_read) {
            // A word read stores its result before the outcome of the STOP is known, so the
            // caller's word may have changed although the status is -1. A byte read leaves its
            // out-parameter alone in that case.
            EXPECT_EQ(word, c.stored ? 0x3001 : 0xEEEE) << c.what;
        } else if (c.op == byte_write && c.status == -3) {
            // Limited to refusals, because in a collision at STOP the device has already
            // acknowledged the data byte.
            EXPECT_EQ(sensor.reg(0x07), 0) << c.what << ": a refused write stores nothing";
        }
        i2c.wait_idle();
    }
}

// A collision flag that one transaction reports does not make the next ones fail.
TEST_P(I2cModule, ACollisionCountsOnlyForTheTransactionItHappenedIn) {
    // Each injected collision strikes once, and the flag it raises outlasts the transaction. The
    // write and the second read must therefore succeed despite the earlier collision; the read
    // covers the repeated START, which a write doesn't have.
    for (I2cCondition at : {I2cCondition::start, I2cCondition::restart, I2cCondition::stop}) {
        bus.collide(at);
        __u_int8 byte = 0;
        EXPECT_EQ(i2c.read_register(0xDE, 0x00, &byte), -1);
        EXPECT_EQ(i2c.write_register(0xD0, 0x07, 0x10), 0) << "after a collision at " << int(at);
        EXPECT_EQ(i2c.read_register(0xDE, 0x00, &byte), 0);
        EXPECT_EQ(byte, 0x59);
    }
}

// ---- Figures -----------------------------------------------------------------------------------

// Bytes a second at 100 and 400 kHz, START to STOP, against the line rate of nine bits a byte.
TEST_P(I2cModule, BytesPerSecondAt100And400KHz) {
    if (i2c.number != 2) return;  // one instance is enough for the figure
    for (__u_int16 khz : {100, 400}) {
        i2c.baud_rate(khz);
        const double scl = 1 / (2 * ((reg(BRG) + 2.0) / TEST_CRYSTAL_HZ + 104e-9));
        bus.clear_log();
#if defined(I2C_ARRAY_WRITE)
        // 255 is the largest length the 8-bit count can pass; with the control byte that makes the
        // 256 bytes named in the printout.
        __u_int8 data[255];
        for (int i = 0; i < 255; ++i) data[i] = static_cast<__u_int8>(i);
        ASSERT_EQ(i2c.write_array(0x78, data, 255), 0);
        const char* how = "array write, 256 bytes";
#else
        for (int i = 0; i < 64; ++i) ASSERT_EQ(i2c.write_register(0xD0, 0x07, static_cast<__u_int8>(i)), 0);
        const char* how = "register writes, 3 bytes each";
#endif
        std::size_t bytes = 0;
        // The comparison adds 1 for each write event, so START and STOP cost time in the rate but
        // don't count as bytes.
        for (const auto& e : bus.log()) bytes += e.kind == sim::I2cEvent::Kind::write;
        const double seconds = chip.seconds(bus.log().back().at - bus.log().front().at);
        const double rate = bytes / seconds, line_rate = scl / 9;
        std::printf("I2C at %u kHz (%d MHz, %s): %.0f bytes/s, line rate %.0f bytes/s (%.0f %%)\n", khz,
                    TEST_CRYSTAL_HZ / 1000000, how, rate, line_rate, 100 * rate / line_rate);
        EXPECT_LT(rate, line_rate);
        // The floor leaves room for START, STOP and the driver's work between bytes. At 98 kHz the
        // line rate is about 10900 bytes/s, so at least some 6500 must get through.
        EXPECT_GT(rate, 0.6 * line_rate);
    }
}

// The last argument names the tests I2C1 and I2C2 instead of 0 and 1. GoogleTest requires these
// names to be unique and free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(Instances, I2cModule, ::testing::Values(i2c1, i2c2),
                         [](const ::testing::TestParamInfo<Instance>& info) { return "I2C" + std::to_string(info.param.number); });

}  // namespace
