// The EEPROM driver against the 24-series model on I2C2: the bytes of each operation on the bus,
// the verifying write's outcomes and its wait, and every fault the bus can inject.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <vector>

#include "i2c_board.h"
#include "i2c_eeprom.h"
#include "sim/devices/eeprom_24xx.h"
#include "sim/i2c_bus.h"

namespace {

using namespace sim::i2c;
using sim::I2cCondition;
using sim::I2cLog;

// The bus opened and clocked by the driver's initialise, and the log cleared.
class I2cEeprom : public test::I2cDriverBoard {
protected:
    I2cEeprom() : I2cDriverBoard({.budget_seconds = 2.0}) {}
    void SetUp() override {
        I2cDriverBoard::SetUp();
        I2C_EEPROM_initialize(100);
        bus.clear_log();
        eeprom.load(0x0010, {0x5A});
        eeprom.load(0x7FFF, {0x3C});
    }

    // The initializer needs bus from the base class, which is constructed first, so the memory is
    // already attached when SetUp() loads its cells.
    sim::Eeprom24xx& eeprom = bus.attach<sim::Eeprom24xx>("EEPROM");
};

TEST_F(I2cEeprom, EachOperationPutsItsCommandOnTheBus) {
    __u_int8 byte = 0;
    // The statuses differ on success: 0 for a plain write or read, 1 for a verifying write whose
    // byte matched. The random read captures byte by reference, so its value can still be checked
    // after the loop.
    const struct Case {
        const char* what;
        std::function<__s_int8()> run;
        __s_int8 status;
        I2cLog expected;
    } cases[] = {
        {"byte write", [] { return I2C_EEPROM_write_byte(0xA0, 0x0010, 0xAA); }, 0,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, ack), write(0xAA, ack), stop}},
        {"random read, address high byte first", [&] { return I2C_EEPROM_read_byte(0xA0, 0x7FFF, &byte); }, 0,
         {start, write(0xA0, ack), write(0x7F, ack), write(0xFF, ack), restart, write(0xA1, ack), read(0x3C, nack), stop}},
        {"verifying write", [] { return I2C_EEPROM_write_byte_check(0xA0, 0x1234, 0x96); }, 1,
         {start, write(0xA0, ack), write(0x12, ack), write(0x34, ack), write(0x96, ack), stop,
          start, write(0xA0, ack), write(0x12, ack), write(0x34, ack), restart, write(0xA1, ack), read(0x96, nack), stop}},
    };
    for (const Case& c : cases) {
        // 6 ms outlasts the model's 5 ms cycle. Without it the control byte of the case after a
        // write would be refused and the case would end with -3.
        wait(6e-3);  // the write cycle of the case before
        bus.clear_log();
        EXPECT_EQ(c.run(), c.status) << c.what;
        EXPECT_EQ(bus.log(), c.expected) << c.what << ": " << sim::to_string(bus.log());
    }
    EXPECT_EQ(byte, 0x3C);
    wait(6e-3);
    EXPECT_EQ(eeprom.cell(0x0010), 0xAA);
    EXPECT_EQ(eeprom.cell(0x1234), 0x96);
}

// The verifying write's result and how long it took: it waits 6 ms between its write and its
// read only when the write went through.
TEST_F(I2cEeprom, TheVerifyingWriteReportsWhatItReadBack) {
    // The written byte is 0xAA, so bit 7 stuck at 0 reads back as 0x2A and gives -4. With an 8 ms
    // cycle the driver's 6 ms wait ends about 2 ms too early and the read is refused with -3.
    const struct Case {
        const char* what;
        std::function<void()> arrange;
        __s_int8 status;
        bool waited;
    } cases[] = {
        {"the byte reads back", [] {}, 1, true},
        {"a stuck bit: mismatch", [&] { eeprom.stick_bit(0x0020, 7, false); }, -4, true},
        {"no EEPROM: refused at once", [&] { bus.set_absent(0x50); }, -3, false},
        {"a write cycle of 8 ms: still busy for the read", [&] { eeprom.set_write_cycle(8e-3); }, -3, true},
        {"collision at START", [&] { bus.collide(I2cCondition::start); }, -1, false},
        {"collision at the read's repeated START", [&] { bus.collide(I2cCondition::restart); }, -1, true},
    };
    for (const Case& c : cases) {
        bus.clear_faults();
        eeprom.set_write_cycle(5e-3);
        // 10 ms covers the longest cycle in the table, 8 ms, so no case meets a memory still busy
        // from the one before. After the stuck-bit row no case gets as far as comparing the byte;
        // a row that expects a match belongs before it.
        wait(10e-3);
        c.arrange();
        // Taken after the waiting and the arranging, so the measured time is the driver's alone.
        const sim::Cycles from = chip.now();
        EXPECT_EQ(I2C_EEPROM_write_byte_check(0xA0, 0x0020, 0xAA), c.status) << c.what;
        const double took = seconds_since(from);
        if (c.waited) {
            // Above 6 ms proves that the wait took place; below 7.5 ms leaves 1.5 ms for the
            // frames and rules out a second wait. The other branch stays under 1 ms, which no 6 ms
            // wait could fit into.
            EXPECT_GT(took, 6e-3) << c.what;
            EXPECT_LT(took, 7.5e-3) << c.what;
        } else {
            EXPECT_LT(took, 1e-3) << c.what;
        }
    }
}

TEST_F(I2cEeprom, AReadDuringTheWriteCycleIsRefusedAndLeavesTheByte) {
    ASSERT_EQ(I2C_EEPROM_write_byte(0xA0, 0x0010, 0xAA), 0);
    __u_int8 byte = 0xEE;
    wait(2e-3);
    EXPECT_EQ(I2C_EEPROM_read_byte(0xA0, 0x0010, &byte), -3);
    EXPECT_EQ(byte, 0xEE);
    EXPECT_EQ(I2C_EEPROM_write_byte(0xA0, 0x0011, 0x55), -3) << "writes too";
    // 2 ms and 3 ms, plus the time of the two refused frames, reach past the 5 ms cycle that began
    // with the first write's STOP.
    wait(3e-3);
    EXPECT_EQ(I2C_EEPROM_read_byte(0xA0, 0x0010, &byte), 0);
    EXPECT_EQ(byte, 0xAA);
    // Still erased: the refused write was dropped, not queued behind the running cycle.
    EXPECT_EQ(eeprom.cell(0x0011), 0xFF);
}

// Every fault on the byte write and the random read: the status, the bus sequence (a refused
// byte ends with a STOP, a lost START or repeated START without one), and the byte read
// (0xEE = untouched).
TEST_F(I2cEeprom, FaultsGiveTheirStatusAndLeaveTheByteUntouched) {
    // The position counts the bytes the master sends, from 0 and with control bytes included. In a
    // random read 0 is 0xA0, 1 and 2 are the address and 3 is 0xA1. Both helpers capture by value
    // because the returned lambda outlives the call.
    const auto refuse = [](int position) { return [position](sim::I2cBus& b) { b.nack_byte(position); }; };
    const auto collide = [](I2cCondition at) { return [at](sim::I2cBus& b) { b.collide(at); }; };
    const struct Case {
        const char* what;
        std::function<void(sim::I2cBus&)> inject;
        bool read;
        __s_int8 status;
        I2cLog expected;
    } cases[] = {
        {"write: control byte refused", refuse(0), false, -3, {start, write(0xA0, nack), stop}},
        {"write: address high refused", refuse(1), false, -3, {start, write(0xA0, ack), write(0x00, nack), stop}},
        {"write: address low refused", refuse(2), false, -3,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, nack), stop}},
        {"write: data refused", refuse(3), false, -3,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, ack), write(0xAA, nack), stop}},
        {"write: collision at START", collide(I2cCondition::start), false, -1, {collision(I2cCondition::start)}},
        {"write: collision at STOP", collide(I2cCondition::stop), false, -1,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, ack), write(0xAA, ack), collision(I2cCondition::stop)}},
        {"read: control byte refused", refuse(0), true, -3, {start, write(0xA0, nack), stop}},
        {"read: address low refused", refuse(2), true, -3,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, nack), stop}},
        {"read: control byte for reading refused", refuse(3), true, -3,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, ack), restart, write(0xA1, nack), stop}},
        {"read: collision at START", collide(I2cCondition::start), true, -1, {collision(I2cCondition::start)}},
        {"read: collision at the repeated START", collide(I2cCondition::restart), true, -1,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, ack), collision(I2cCondition::restart)}},
        {"read: collision at STOP", collide(I2cCondition::stop), true, -1,
         {start, write(0xA0, ack), write(0x00, ack), write(0x10, ack), restart, write(0xA1, ack), read(0x5A, nack),
          collision(I2cCondition::stop)}},
    };
    for (const Case& c : cases) {
        bus.clear_faults();
        // The wait comes before the load because a cell changes when its write cycle ends: a cycle
        // still running could put 0xAA over the fresh 0x5A, which the read with a collision at
        // STOP expects on the bus.
        wait(6e-3);
        eeprom.load(0x0010, {0x5A});
        bus.clear_log();
        c.inject(bus);
        // Counted before the operation, so cycles of earlier cases do not enter the comparison
        // below.
        const std::size_t cycles = eeprom.write_cycles().size();
        // In the read with a collision at STOP the driver has already received 0x5A when it fails,
        // so 0xEE here shows that the byte is handed over only after a complete transaction.
        __u_int8 byte = 0xEE;
        const __s_int8 status = c.read ? I2C_EEPROM_read_byte(0xA0, 0x0010, &byte) : I2C_EEPROM_write_byte(0xA0, 0x0010, 0xAA);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(bus.log(), c.expected) << c.what << ": " << sim::to_string(bus.log());
        EXPECT_EQ(byte, 0xEE) << c.what;
        // Limited to refused writes: when the collision hits the STOP, the data byte has already
        // been acknowledged, and this test makes no statement about the cell.
        if (!c.read && c.status == -3) {
            EXPECT_EQ(eeprom.write_cycles().size(), cycles) << c.what << ": nothing written";
        }
    }
}

// The chip clears BCL only in software: a collision one operation reported must not fail the
// operations after it.
TEST_F(I2cEeprom, ACollisionCountsOnlyForTheOperationItHappenedIn) {
    for (I2cCondition at : {I2cCondition::start, I2cCondition::restart, I2cCondition::stop}) {
        // One injected collision is used up by one operation, so there is no clear_faults() before
        // the second read. A second -1 would therefore come from a flag the driver left set.
        bus.collide(at);
        __u_int8 byte = 0;
        EXPECT_EQ(I2C_EEPROM_read_byte(0xA0, 0x0010, &byte), -1);
        EXPECT_EQ(I2C_EEPROM_read_byte(0xA0, 0x0010, &byte), 0) << "after a collision at " << int(at);
        EXPECT_EQ(byte, 0x5A);
    }
}

TEST_F(I2cEeprom, TheAddressIsSentUnchanged) {
    // Address pins at 1 give the 7-bit address 0x51, sent as 0xA2 for writing. With 4096 cells 12
    // address bits count: 0xF123 & 0x0FFF = 0x0123.
    auto& small = bus.attach<sim::Eeprom24xx>("SMALL", 1, sim::EepromGeometry{4096, 32, 5e-3});
    EXPECT_EQ(I2C_EEPROM_write_byte(0xA2, 0xF123, 0x77), 0);
    // Entry 0 of the log is the START, 1 the control byte and 2 the high address byte.
    EXPECT_EQ(bus.log().at(2), write(0xF1, ack)) << "no limit of the driver's own";
    wait(6e-3);
    EXPECT_EQ(small.cell(0x0123), 0x77) << "the part ignores the address bits above its size";
}

// ---- Figures -----------------------------------------------------------------------------------

TEST_F(I2cEeprom, HowLongEachOperationTakesAtTheFixedDivider) {
    __u_int8 byte = 0;
    const struct {
        const char* what;
        std::function<__s_int8()> run;
    } operations[] = {
        {"byte write", [] { return I2C_EEPROM_write_byte(0xA0, 0x0030, 0x01); }},
        {"random read", [&] { return I2C_EEPROM_read_byte(0xA0, 0x0030, &byte); }},
        {"verifying write", [] { return I2C_EEPROM_write_byte_check(0xA0, 0x0031, 0x02); }},
    };
    for (const auto& op : operations) {
        wait(6e-3);
        const sim::Cycles from = chip.now();
        // The durations are printed, not checked; the test fails only on a negative status. The
        // verifying write's figure includes its 6 ms wait.
        EXPECT_GE(op.run(), 0) << op.what;
        std::printf("%s: %.3f ms\n", op.what, 1e3 * seconds_since(from));
    }
}

}  // namespace
