// What every driver of a 16-bit register sensor on I2C2 does on the bus, as tests each driver's
// test instantiates with its chip's Traits:
//
//   struct Traits {
//       using Model = sim::Opt3001;                       // the chip's model
//       static constexpr std::uint8_t address = 0x45;     // where the test puts it
//       static constexpr __u_int16 power_up_configuration = 0xC810;
//       static constexpr __u_int8 identity_register = 0x7F;
//       static constexpr __u_int16 identity = 0x3001;
//       static void initialize(__u_int16 khz);
//       static __s_int8 set_register(__u_int8, __u_int8, __u_int16);
//       static __s_int8 get_register(__u_int8, __u_int8, __u_int16*);
//       static std::vector<test::Write> writes();      // each write operation: register and word
//       static std::vector<test::Reading> readings();  // result words and what the driver makes of them
//       static double read(__s_int8* status);          // the driver's reading, its status
//   };
//   INSTANTIATE_TYPED_TEST_SUITE_P(Opt3001, WordSensorDriver, Traits);
//
// The traits of each chip are in tests/<chip>/<chip>_chip.h.
#pragma once
#include <vector>

#include "word_sensor_fixture.h"

template <class Traits>
class WordSensorDriver : public test::WordSensorTest<Traits> {};
TYPED_TEST_SUITE_P(WordSensorDriver);

TYPED_TEST_P(WordSensorDriver, InitialiseOpensAndClocksTheBusAndSendsNothing) {
    EXPECT_TRUE(this->bus.log().empty()) << sim::to_string(this->bus.log());
    EXPECT_EQ(this->chip.peek(this->I2C2BRG), 96u) << "this edition's fixed divider";
    EXPECT_NE(this->chip.peek(this->I2C2CON) & (1u << 15), 0u) << "I2C2 on";
    EXPECT_EQ(this->chip.peek(this->I2C2CON) & (1u << 9), 0u) << "slew-rate control kept on";
    EXPECT_EQ(this->sensor.value(0x01), TypeParam::power_up_configuration) << "the configuration is the chip's own";
}

TYPED_TEST_P(WordSensorDriver, WritesGoHighByteFirstToTheirRegisters) {
    for (const test::Write& w : TypeParam::writes()) {
        this->bus.clear_log();
        EXPECT_EQ(w.write(), 0) << w.what;
        EXPECT_EQ(this->bus.log(), this->word_write(w.reg, w.word)) << w.what << ": " << sim::to_string(this->bus.log());
    }
}

TYPED_TEST_P(WordSensorDriver, TheReadingAndTheIdentityComeFromTheirRegisters) {
    for (const test::Reading& r : TypeParam::readings()) {
        this->sensor.at(0x00).hw_write(r.word);
        this->bus.clear_log();
        __s_int8 status = 1;
        EXPECT_DOUBLE_EQ(TypeParam::read(&status), r.value) << std::hex << r.word;
        EXPECT_EQ(status, 0);
        EXPECT_EQ(this->bus.log(), this->word_read(0x00, r.word)) << sim::to_string(this->bus.log());
    }
    this->bus.clear_log();
    EXPECT_EQ(this->get(TypeParam::identity_register), TypeParam::identity);
    EXPECT_EQ(this->bus.log(), this->word_read(TypeParam::identity_register, TypeParam::identity))
        << sim::to_string(this->bus.log());
}

// A read that fails before its data bytes hands on 0, whatever the variable held; one that
// collides only at its STOP has the word it received.
TYPED_TEST_P(WordSensorDriver, AFailedReadGivesZeroAndItsStatus) {
    const test::Reading reading = TypeParam::readings().front();
    const struct {
        const char* what;
        void (*inject)(sim::I2cBus&);
        __s_int8 status;
        bool word_arrives;
    } faults[] = {
        {"no chip", [](sim::I2cBus& b) { b.set_absent(TypeParam::address); }, -3, false},
        {"register refused", [](sim::I2cBus& b) { b.nack_byte(1); }, -3, false},
        {"collision at START", [](sim::I2cBus& b) { b.collide(sim::I2cCondition::start); }, -1, false},
        {"collision at repeated START", [](sim::I2cBus& b) { b.collide(sim::I2cCondition::restart); }, -1, false},
        {"collision at STOP", [](sim::I2cBus& b) { b.collide(sim::I2cCondition::stop); }, -1, true},
    };
    this->sensor.at(0x00).hw_write(reading.word);
    for (auto f : faults) {
        this->bus.clear_faults();
        f.inject(this->bus);
        __s_int8 status = 1;
        EXPECT_DOUBLE_EQ(TypeParam::read(&status), f.word_arrives ? reading.value : 0.0) << f.what;
        EXPECT_EQ(status, f.status) << f.what;
        this->bus.clear_faults();
        f.inject(this->bus);
        __u_int16 id = 0xEEEE;
        EXPECT_EQ(TypeParam::get_register(TypeParam::address, TypeParam::identity_register, &id), f.status) << f.what;
        EXPECT_EQ(id, f.word_arrives ? TypeParam::identity : 0x0000) << f.what;
    }
}

TYPED_TEST_P(WordSensorDriver, AWriteToNoChipReportsItAndChangesNothing) {
    using namespace sim::i2c;
    this->bus.set_absent(TypeParam::address);
    for (const test::Write& w : TypeParam::writes()) {
        const __u_int16 before = this->sensor.value(w.reg);
        this->bus.clear_log();
        EXPECT_EQ(w.write(), -3) << w.what;
        EXPECT_EQ(this->bus.log(), (sim::I2cLog{start, write(this->control, nack), stop})) << w.what;
        EXPECT_EQ(this->sensor.value(w.reg), before) << w.what;
    }
}

REGISTER_TYPED_TEST_SUITE_P(WordSensorDriver, InitialiseOpensAndClocksTheBusAndSendsNothing,
                            WritesGoHighByteFirstToTheirRegisters, TheReadingAndTheIdentityComeFromTheirRegisters,
                            AFailedReadGivesZeroAndItsStatus, AWriteToNoChipReportsItAndChangesNothing);
