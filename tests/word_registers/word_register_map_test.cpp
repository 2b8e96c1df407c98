// The register-pointer protocol of 16-bit register chips as a master on the bus sees it, on a
// small declared map, and the timer of the models' timed events.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "sim/board.h"
#include "sim/devices/device_timer.h"
#include "sim/devices/opt3001.h"
#include "sim/devices/register_map.h"
#include "sim/devices/tmp1075.h"
#include "sim/i2c_bus.h"

namespace {

// Register 0 fully writable, register 1 with its high byte read-only, register 2 read-only and
// counting its reads.
class Probe : public sim::I2cWordRegisterDevice {
public:
    Probe(sim::Board& board, std::string name, std::uint8_t address)
        : I2cWordRegisterDevice(board, std::move(name), address,
                                {{"A", 0x00, 0x1234, 0xFFFF}, {"B", 0x01, 0xABCD, 0x00FF}, {"C", 0x02, 0x5A5A, 0x0000}}) {
        at(0x02).on_read = [this](std::uint32_t value) {
            ++reads;
            return value;
        };
    }
    int reads = 0;
};

class WordRegisterMap : public ::testing::Test {
protected:
    // A frame from START to STOP as a master makes it: the address byte, the bytes written, then
    // `read` bytes clocked out. True when every byte written was acknowledged.
    bool write_frame(const std::vector<std::uint8_t>& bytes) {
        bool acknowledged = bus.start(this) && bus.write(0x88);
        for (std::uint8_t b : bytes) acknowledged = bus.write(b) && acknowledged;
        bus.stop(this);
        return acknowledged;
    }
    std::vector<std::uint8_t> read_frame(int count) {
        std::vector<std::uint8_t> bytes;
        bus.start(this);
        bus.write(0x89);
        for (int i = 0; i < count; ++i) {
            bytes.push_back(bus.read());
            bus.acknowledge(i + 1 < count);
        }
        bus.stop(this);
        return bytes;
    }

    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::I2cBus& bus = board.i2c(2);
    Probe& probe = bus.attach<Probe>("PROBE", 0x44);
};

TEST_F(WordRegisterMap, AWordIsTakenWholeWhenItsLowByteArrives) {
    EXPECT_TRUE(write_frame({0x00, 0xBE}));
    EXPECT_EQ(probe.value(0x00), 0x1234) << "a lone high byte changes nothing";
    EXPECT_TRUE(write_frame({0x00, 0xBE, 0xEF}));
    EXPECT_EQ(probe.value(0x00), 0xBEEF);
    EXPECT_TRUE(write_frame({0x00, 0x11, 0x22, 0x33, 0x44}));
    EXPECT_EQ(probe.value(0x00), 0x3344) << "further pairs go to the same register";
    EXPECT_EQ(probe.pointer(), 0x00);
}

TEST_F(WordRegisterMap, WritesChangeOnlyTheWritableBitsAndUndeclaredPointersHoldNothing) {
    EXPECT_TRUE(write_frame({0x01, 0xFF, 0xFF}));
    EXPECT_TRUE(write_frame({0x02, 0x00, 0x00}));
    EXPECT_TRUE(write_frame({0x40, 0x12, 0x34})) << "acknowledged all the same";
    EXPECT_EQ(probe.value(0x01), 0xABFF);
    EXPECT_EQ(probe.value(0x02), 0x5A5A);
    EXPECT_EQ(read_frame(2), (std::vector<std::uint8_t>{0x00, 0x00}));
}

// The pointer stays from a write frame to the read frames after it; a read gives the high byte
// first and repeats the register, taking it (with its read side effects) once per word.
TEST_F(WordRegisterMap, ReadsRepeatTheRegisterThePointerWasLeftAt) {
    EXPECT_TRUE(write_frame({0x01}));
    EXPECT_EQ(read_frame(2), (std::vector<std::uint8_t>{0xAB, 0xCD}));
    EXPECT_EQ(read_frame(3), (std::vector<std::uint8_t>{0xAB, 0xCD, 0xAB}));
    EXPECT_TRUE(write_frame({0x02}));
    EXPECT_EQ(read_frame(4), (std::vector<std::uint8_t>{0x5A, 0x5A, 0x5A, 0x5A}));
    EXPECT_EQ(probe.reads, 2);
}

TEST(WordRegisterMapDeclaration, RejectsAPointerDeclaredTwiceOrAResetBeyond16Bits) {
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    EXPECT_THROW(board.i2c(2).attach<sim::I2cWordRegisterDevice>("X", 0x44,
                                                                  std::vector<sim::RegisterSpec>{{"A", 0x00}, {"B", 0x00}}),
                 std::invalid_argument);
    EXPECT_THROW(board.i2c(2).attach<sim::I2cWordRegisterDevice>("Y", 0x45,
                                                                  std::vector<sim::RegisterSpec>{{"A", 0x00, 0x10000}}),
                 std::invalid_argument);
}

// The OPT3001's ADDR pin picks 0x44 to 0x47; the TMP1075's three address pins 0x48 to 0x4F.
template <class Model>
void expect_addresses(std::uint8_t first, std::uint8_t last) {
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    for (unsigned a = first; a <= last; ++a) {
        Model& sensor = board.i2c(2).attach<Model>("S" + std::to_string(a), static_cast<std::uint8_t>(a));
        EXPECT_TRUE(sensor.answers_to(static_cast<std::uint8_t>(a)));
        EXPECT_FALSE(sensor.answers_to(static_cast<std::uint8_t>(a + 1)));
    }
    EXPECT_THROW(board.i2c(2).attach<Model>("BELOW", static_cast<std::uint8_t>(first - 1)), std::invalid_argument);
    EXPECT_THROW(board.i2c(2).attach<Model>("ABOVE", static_cast<std::uint8_t>(last + 1)), std::invalid_argument);
}

TEST(SensorModels, AnswerOnlyAtTheAddressesTheirPinsCanChoose) {
    expect_addresses<sim::Opt3001>(0x44, 0x47);
    expect_addresses<sim::Tmp1075>(0x48, 0x4F);
}

TEST(DeviceTimer, EndsEachConversionOnceAtItsTimeUnlessCancelled) {
    sim::Board board{sim::Part::PIC32MX220F032B, 20'000'000};
    sim::Chip& chip = board.chip();
    std::vector<double> ended;
    sim::DeviceTimer timer(chip, [&] { ended.push_back(chip.seconds(chip.now())); });
    timer.start(0.1);
    EXPECT_TRUE(timer.running());
    chip.clock().advance_to(chip.cycles(0.5));
    EXPECT_EQ(ended, (std::vector<double>{0.1}));
    EXPECT_FALSE(timer.running());
    timer.start(0.2);
    chip.clock().advance_to(chip.cycles(0.6));
    timer.cancel();
    chip.clock().advance_to(chip.cycles(1.0));
    EXPECT_EQ(timer.ended(), 1u) << "the cancelled conversion did not end";
    timer.start(0.3);
    chip.clock().advance_to(chip.cycles(1.1));
    timer.start(0.3);  // starting again replaces the conversion under way
    chip.clock().advance_to(chip.cycles(2.0));
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_DOUBLE_EQ(ended[1], 1.4);
}

}  // namespace
