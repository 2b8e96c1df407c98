// The SPI module in the edition it is built for (44-pin with filler 0xFF or 0x00, or 28-pin), on
// both instances, against the SPI model and a device on the bus.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "pic32mx_hw.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_spi.h"
#include "sim/board.h"
#include "sim/devices/bus_peers.h"
#include "sim/spi_bus.h"

#define STR2(x) #x
#define STR(x) STR2(x)

namespace {

#if NORVO_PACKAGE_PINS == 44
constexpr std::uint8_t filler = SPI_READ_FILLER;
#else
constexpr std::uint8_t filler = 0x00;
#endif

// Answers 0xA0, 0xA1 ... and keeps every byte it was sent with the clock it came with.
class Counter : public sim::SpiDevice {
public:
    Counter(sim::Board& board, std::optional<sim::Pin> chip_select) : SpiDevice(board, "COUNTER", chip_select) {}
    std::uint8_t exchange(std::uint8_t mosi, const sim::SpiClock& clock) override {
        got.push_back(mosi);
        clocks.push_back(clock);
        return next++;
    }
    std::vector<std::uint8_t> got;
    std::vector<sim::SpiClock> clocks;
    std::uint8_t next = 0xA0;
};

struct PinSelectWrite {
    std::uint32_t address, value;
};

// One instance as the tests see it: its operations, registers, flags and pins.
struct Instance {
    int number;
    void (*open)(__u_int8);
    void (*close)();
    void (*baudrate)(__u_int8);
    void (*mode)(__u_int8);
    __s_int8 (*write_byte)(__u_int8);
    __u_int8 (*read_byte)();
    __u_int8 (*write_read_byte)(__u_int8);  // none in the 28-pin edition
    std::uint32_t base;
    std::uint32_t ifs1_flags;  // its receive and transmit flags
    PinSelectWrite pin_map[3];
    const char* sck;
    const char* sdo;
    const char* sdi;
};

// The twin operations of SPIn, in the order of Instance.
#define SPI_OPERATIONS(n) \
    n, SPI##n##_open, SPI##n##_close, SPI##n##_baudrate, SPI##n##_mode, SPI##n##_write_byte, SPI##n##_read_byte
#if NORVO_PACKAGE_PINS == 44
#define SPI_WRITE_READ(n) SPI##n##_write_read_byte
// SDI1R RPA8, RPB11R SDO1, RPB7R SS1; SDI2R RPA2, RPA4R SDO2, RPB9R SS2.
const Instance spi1{SPI_OPERATIONS(1), SPI_WRITE_READ(1), 0xBF805800, 0x3u << 5,
                    {{0xBF80FA84, 5}, {0xBF80FB58, 3}, {0xBF80FB48, 3}}, "RB14", "RB11", "RA8"};
const Instance spi2{SPI_OPERATIONS(2), SPI_WRITE_READ(2), 0xBF805A00, 0x3u << 19,
                    {{0xBF80FA90, 0}, {0xBF80FB10, 4}, {0xBF80FB50, 4}}, "RB15", "RA4", "RA2"};
#else
// SDI1R RPA1, RPB5R SDO1, SS1R RPB4; SDI2R RPA2, RPA4R SDO2, SS2R RPB0.
const Instance spi1{SPI_OPERATIONS(1), nullptr, 0xBF805800, 0x3u << 5,
                    {{0xBF80FA84, 0}, {0xBF80FB40, 3}, {0xBF80FA88, 2}}, "RB14", "RB5", "RA1"};
const Instance spi2{SPI_OPERATIONS(2), nullptr, 0xBF805A00, 0x3u << 19,
                    {{0xBF80FA90, 0}, {0xBF80FB10, 4}, {0xBF80FA94, 2}}, "RB15", "RA4", "RA2"};
#endif

constexpr std::uint32_t CON = 0x00, STAT = 0x10, BUF = 0x20;
constexpr std::uint32_t ON = 1u << 15, CKE = 1u << 8, CKP = 1u << 6, MSTEN = 1u << 5;
constexpr std::uint32_t SPIRBF = 1u << 0, SPIROV = 1u << 6;
constexpr std::uint32_t LATB = 0xBF886130, TRISB = 0xBF886110, CNPUA = 0xBF886050, ANSELA = 0xBF886000;
constexpr std::uint32_t SET = 8, CLR = 4;

void PrintTo(const Instance& instance, std::ostream* out) { *out << "SPI" << instance.number; }

class SpiBoard : public ::testing::Test {
protected:
    explicit SpiBoard(const Instance& instance) : spi(instance) {}
    void SetUp() override {
        board.set_time_budget(chip.cycles(1.0));  // a wait that never ends fails the test, not the run
        IO_set_all_ports_as_inputs();
    }
    std::uint32_t reg(std::uint32_t offset) { return chip.peek(spi.base + offset); }
    Counter& device(std::optional<sim::Pin> chip_select = std::nullopt) { return bus.attach<Counter>(chip_select); }
    void open_master(__u_int8 mode = 0, __u_int8 divisor = 2) {
        spi.mode(mode);
        spi.baudrate(divisor);
        spi.open(1);
    }
    // Two bytes received and none read: the second one overflows.
    void overflow() {
        hw::write32(spi.base + BUF, 0x11);
        chip.clock().advance(10000);
        hw::write32(spi.base + BUF, 0x22);
        chip.clock().advance(10000);
        ASSERT_TRUE(reg(STAT) & SPIROV);
    }

    const Instance& spi;
    sim::Board board{sim::part_named(STR(TEST_PART)), 20'000'000};
    sim::Chip& chip = board.chip();
    sim::SpiBus& bus = board.spi(spi.number);
};

// Each test runs on SPI1 and on SPI2.
class SpiModule : public SpiBoard, public ::testing::WithParamInterface<Instance> {
protected:
    SpiModule() : SpiBoard(GetParam()) {}
};

class Spi1Module : public SpiBoard {
protected:
    Spi1Module() : SpiBoard(spi1) {}
};

TEST_P(SpiModule, OpenWritesItsEditionsPinMapOverWhatWasThereAndDrivesSckAndSdo) {
    for (const PinSelectWrite& w : spi.pin_map) hw::write32(w.address, 7);  // another driver's codes
    open_master();
    for (const PinSelectWrite& w : spi.pin_map) EXPECT_EQ(chip.peek(w.address), w.value) << chip.bus().name_of(w.address);
    const std::string n = std::to_string(spi.number);
    EXPECT_EQ(board.pins().owner(sim::pin(spi.sck)), "SCK" + n);
    EXPECT_EQ(board.pins().owner(sim::pin(spi.sdo)), "SDO" + n);
    spi.close();
    EXPECT_EQ(reg(CON) & ON, 0u);
    EXPECT_FALSE(board.pins().owner(sim::pin(spi.sck)).has_value()) << "off, the port has SCK again";
}

TEST_P(SpiModule, OpenMakesAMasterOnlyForDeviceType1AndClearsTheFlags) {
    const struct {
        __u_int8 device_type;
        bool master;
    } cases[] = {{1, true}, {0, false}, {2, false}, {255, false}};
    for (auto c : cases) {
        open_master();
        overflow();
        chip.ifs(1).hw_set(spi.ifs1_flags);
        spi.open(c.device_type);
        EXPECT_EQ((reg(CON) & MSTEN) != 0, c.master) << "device type " << int(c.device_type);
        EXPECT_TRUE(reg(CON) & ON);
        EXPECT_EQ(reg(STAT) & (SPIROV | SPIRBF), 0u) << "device type " << int(c.device_type);
        EXPECT_EQ(chip.ifs(1).value() & spi.ifs1_flags, 0u);
    }
}

TEST_P(SpiModule, ModesSetCkeAndCkpAndTheDeviceSeesTheMode) {
    Counter& counter = device();
    const struct {
        __u_int8 mode;
        bool cke, ckp;
    } cases[] = {{0, true, false}, {1, false, false}, {2, true, true}, {3, false, true}};
    for (auto c : cases) {
        spi.close();
        open_master(c.mode);
        EXPECT_EQ((reg(CON) & CKE) != 0, c.cke) << "mode " << int(c.mode);
        EXPECT_EQ((reg(CON) & CKP) != 0, c.ckp) << "mode " << int(c.mode);
        spi.write_byte(0x5A);
        EXPECT_EQ(counter.clocks.back().mode(), c.mode);
        EXPECT_EQ(board.pins().level(sim::pin(spi.sck)), c.ckp) << "SCK rests at its idle level";
    }
    for (__u_int8 other : {4, 255}) {
        spi.mode(other);
        EXPECT_EQ(reg(CON) & (CKE | CKP), CKP) << "mode " << int(other) << " leaves mode 3 as it was";
    }
}

TEST_P(SpiModule, TheDivisorGivesTheClockAndTheTimeOfAByte) {
    Counter& counter = device();
    for (__u_int8 divisor : {0, 2, 9, 158, 199, 255}) {
        spi.close();
        open_master(1, divisor);
        const sim::Cycles before = chip.now();
        spi.write_byte(0x01);
        const sim::Cycles took = chip.now() - before, byte_time = 16u * (divisor + 1u);
        EXPECT_DOUBLE_EQ(counter.clocks.back().hz, 20e6 / (2.0 * (divisor + 1))) << "divisor " << int(divisor);
        EXPECT_GE(took, byte_time) << "divisor " << int(divisor) << ": the write waits for the eighth clock";
        EXPECT_LT(took, byte_time + 60) << "divisor " << int(divisor);
    }
}

TEST_P(SpiModule, ADivisorChangedWhileRunningAppliesFromTheNextByte) {
    Counter& counter = device();
    open_master(3, 199);
    spi.write_byte(0xFF);
    spi.baudrate(9);
    spi.write_byte(0xFF);
    ASSERT_EQ(counter.clocks.size(), 2u);
    EXPECT_DOUBLE_EQ(counter.clocks[0].hz, 50e3);
    EXPECT_DOUBLE_EQ(counter.clocks[1].hz, 1e6);
}

TEST_P(SpiModule, AReadSendsTheEditionsFillerAndReturnsItsOwnByteNotTheWritesOne) {
    Counter& counter = device();
    open_master();
    EXPECT_EQ(spi.write_byte(0x55), 0);
    EXPECT_EQ(reg(BUF), 0xA0u) << "the byte received during the write stays in the buffer";
    EXPECT_EQ(spi.read_byte(), 0xA1);
    EXPECT_EQ(counter.got, (std::vector<std::uint8_t>{0x55, filler}));
}

#if NORVO_PACKAGE_PINS == 44
TEST_P(SpiModule, WriteReadSendsItsByteAndReturnsTheOneReceivedMeanwhile) {
    Counter& counter = device();
    open_master();
    EXPECT_EQ(spi.write_read_byte(0x3C), 0xA0);
    EXPECT_EQ(spi.write_read_byte(0xC3), 0xA1);
    EXPECT_EQ(counter.got, (std::vector<std::uint8_t>{0x3C, 0xC3}));
}
#endif

TEST_P(SpiModule, AWriteClearsAReceiveOverflowAReadLeavesIt) {
    device();
    open_master();
    overflow();
    spi.read_byte();
    EXPECT_TRUE(reg(STAT) & SPIROV) << "the read leaves the error flags as they are";
    spi.write_byte(0x00);
    EXPECT_FALSE(reg(STAT) & SPIROV);
}

// The module never drives a chip select: a device takes part only while its own port pin is low.
TEST_P(SpiModule, ADeviceTakesPartOnlyWhileTheCallersChipSelectIsLow) {
    const sim::Pin cs = sim::pin("RB13");
    Counter& counter = device(cs);
    hw::write32(LATB + SET, 1u << 13);
    hw::write32(TRISB + CLR, 1u << 13);
    const std::uint32_t latb = chip.peek(LATB), trisb = chip.peek(TRISB);
    open_master();
    spi.write_byte(0x01);  // deselected: nobody answers
    hw::write32(LATB + CLR, 1u << 13);
    spi.write_byte(0x02);
    EXPECT_EQ(spi.read_byte(), 0xA1);
    hw::write32(LATB + SET, 1u << 13);
    spi.write_byte(0x03);
    EXPECT_EQ(counter.got, (std::vector<std::uint8_t>{0x02, filler}));
    EXPECT_EQ(bus.sent(), (std::vector<std::uint8_t>{0x01, 0x02, filler, 0x03}));
    EXPECT_EQ(bus.received(), (std::vector<std::uint8_t>{0x00, 0xA0, 0xA1, 0x00})) << "no pull-up on the data input";
    ASSERT_EQ(bus.log().size(), 4u);
    EXPECT_EQ(bus.log()[0].device, "");
    EXPECT_EQ(bus.log()[1].device, "COUNTER");
    EXPECT_EQ(chip.peek(LATB), latb) << "open and transfers leave port B's latch alone";
    EXPECT_EQ(chip.peek(TRISB), trisb) << "open and transfers leave port B's directions alone";
}

// With nothing selected the module reads its data input pin: the pull-up gives ones, an analog
// pin (or the crystal's RA2, where SDI2 sits) gives zeros.
TEST_P(SpiModule, WithNothingSelectedAReadGivesTheDataInputPinsLevel) {
    const sim::Pin sdi = sim::pin(spi.sdi);
    const bool crystal_pin = sdi == sim::pin("RA2");
    open_master();
    hw::write32(CNPUA + SET, 1u << sdi.bit);
    EXPECT_EQ(spi.read_byte(), crystal_pin ? 0x00 : 0xFF);
    hw::write32(CNPUA + CLR, 1u << sdi.bit);
    EXPECT_EQ(spi.read_byte(), 0x00) << "an open line without its pull-up";
    if (sdi == sim::pin("RA1")) {
        hw::write32(CNPUA + SET, 1u << sdi.bit);
        hw::write32(ANSELA + SET, 1u << sdi.bit);  // RA1 is analog after reset on the 28-pin parts
        EXPECT_EQ(spi.read_byte(), 0x00) << "the analog input buffer reads zeros";
    }
}

#if NORVO_PACKAGE_PINS == 28
// As slave (the 28-pin edition: the 44-pin edition's wait on SPIBUSY does not wait for a master).
TEST_P(SpiModule, AsSlaveAReadWaitsForTheMastersByteAndSendsZeros) {
    auto& master = board.add<sim::SpiMasterPeer>("MASTER", spi.number, 1);
    spi.mode(1);
    spi.open(2);
    board.at(chip.now() + 5000, [&] { master.send({0x42, 0x17}); });
    EXPECT_EQ(spi.read_byte(), 0x42);
    EXPECT_GE(chip.now(), 5000u + 48u) << "the read waited for the master";
    EXPECT_EQ(spi.read_byte(), 0x17);
    ASSERT_EQ(master.exchanged().size(), 2u);
    for (const auto& e : master.exchanged()) {
        EXPECT_EQ(e.got, 0x00);
        EXPECT_EQ(e.slave_mode, 1);
    }
}
#endif

// Bytes a second over SPI at divisor 2 (Fpb / 6), back to back with the write operation.
TEST_F(Spi1Module, BytesPerSecondAtDivisor2) {
    device();
    open_master(1, 2);
    const int bytes = 2000;
    const sim::Cycles before = chip.now();
    for (int i = 0; i < bytes; ++i) spi.write_byte(static_cast<__u_int8>(i));
    const double seconds = chip.seconds(chip.now() - before);
    const double rate = bytes / seconds, line_rate = 20e6 / 6 / 8;
    std::printf("SPI at divisor 2 (%s, 20 MHz): %.0f bytes/s, line rate %.0f bytes/s (%.0f %%)\n", STR(TEST_PART), rate,
                line_rate, 100 * rate / line_rate);
    RecordProperty("bytes_per_second", static_cast<int>(rate));
    EXPECT_LT(rate, line_rate);
    EXPECT_GT(rate, 0.4 * line_rate);
}

INSTANTIATE_TEST_SUITE_P(Instances, SpiModule, ::testing::Values(spi1, spi2),
                         [](const ::testing::TestParamInfo<Instance>& info) { return "SPI" + std::to_string(info.param.number); });

}  // namespace
