// Every SPI chip model in each of the four SPI modes: only the modes whose edges fit the chip's
// data sheet carry data. The chip's module masters the bus through the SPI module; what counts
// is what the chip holds or shows afterwards (its registers, its RAM, its storage, its reading),
// never the bytes on the bus.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "pic32mx_sfr.h"
#include "pic_32_bits_module_io.h"
#include "pic_32_bits_module_spi.h"
#include "sim/board.h"
#include "sim/devices/ad9833.h"
#include "sim/devices/bus_peers.h"
#include "sim/devices/max6675.h"
#include "sim/devices/mcp4822.h"
#include "sim/devices/nrf24l01.h"
#include "sim/devices/sd_card.h"
#include "sim/devices/st7565.h"
#include "sim/spi_bus.h"
#include "test_file.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using sim::pin;

// A file that goes when the test is done (after the board, which may still write to it).
struct ScratchFile {
    explicit ScratchFile(std::uint64_t bytes) : path(test::scratch_file("spi_mode_", ".img")) {
        std::ofstream(path, std::ios::binary).close();
        std::filesystem::resize_file(path, bytes);
    }
    ~ScratchFile() { std::remove(path.c_str()); }
    std::string path;
};

// The 44-pin board with its SPI module: port pins as chip selects, one SPI instance opened as
// master in a mode at 400 kHz (divisor 39 of the 32 MHz peripheral clock).
class Master {
public:
    Master() {
        board.set_time_budget(board.chip().cycles(60.0));
        IO_set_all_ports_as_inputs();
    }
    void open(int spi, int mode) {
        spi_ = spi;
        const auto m = static_cast<__u_int8>(mode);
        if (spi == 1) {
            SPI1_mode(m);
            SPI1_baudrate(39);
            SPI1_open(SPI_master);
        } else {
            SPI2_mode(m);
            SPI2_baudrate(39);
            SPI2_open(SPI_master);
        }
    }
    // The pin an output at `level`.
    void output(sim::Pin p, bool level) {
        const sfr::IoPort& port = p.port == 0 ? sfr::PORT_A : p.port == 1 ? sfr::PORT_B : sfr::PORT_C;
        level ? port.LAT.set(1u << p.bit) : port.LAT.clr(1u << p.bit);
        port.TRIS.clr(1u << p.bit);
    }
    std::uint8_t transfer(std::uint8_t byte) { return spi_ == 1 ? SPI1_write_read_byte(byte) : SPI2_write_read_byte(byte); }
    // The bytes with the chip selected, and what came back.
    Bytes frame(sim::Pin select, const Bytes& bytes) {
        output(select, false);
        Bytes got;
        for (std::uint8_t b : bytes) got.push_back(transfer(b));
        output(select, true);
        return got;
    }
    void wait(double seconds) { board.chip().clock().advance(board.chip().cycles(seconds)); }

    std::vector<std::unique_ptr<ScratchFile>> files;  // outlive the board
    sim::Board board{sim::Part::PIC32MX150F128D, 32'000'000};

private:
    int spi_ = 1;
};

struct DeviceCase {
    const char* name;
    std::set<int> fitting;                         // the modes whose edges fit the chip
    std::function<bool(Master&, int mode)> talk;  // true: the chip holds what it was sent
};
void PrintTo(const DeviceCase& c, std::ostream* out) { *out << c.name; }

// The controller's RAM: page 2, columns 5 to 7.
bool st7565(Master& m, int mode) {
    const sim::St7565Wiring w = sim::example_board_glcd_wiring();
    auto& lcd = m.board.add<sim::St7565>("GLCD", w);
    m.output(w.reset, true);
    m.output(w.cs, true);
    m.open(1, mode);
    m.output(w.a0, false);
    for (std::uint8_t command : {0xB2, 0x10, 0x05}) m.frame(w.cs, {command});
    m.output(w.a0, true);
    for (std::uint8_t data : {0x81, 0x3C, 0xA5}) m.frame(w.cs, {data});
    return lcd.ram(5, 2) == 0x81 && lcd.ram(6, 2) == 0x3C && lcd.ram(7, 2) == 0xA5;
}

// The converter's reading of 100.25 °C, once its conversion is done.
bool max6675(Master& m, int mode) {
    auto& converter = m.board.spi(1).attach<sim::Max6675>("THERMO", pin("RB4"), pin("RA8"));
    converter.set_celsius(100.25);
    m.output(pin("RB4"), true);
    m.open(1, mode);
    m.wait(0.25);
    const Bytes got = m.frame(pin("RB4"), {0x00, 0x00});
    return (got[0] << 8 | got[1]) == sim::Max6675::word(100.25, false);
}

// A high-capacity card started (CMD0, CMD8, ACMD41) and a block written: the block in its
// storage.
bool sd_card(Master& m, int mode) {
    m.files.push_back(std::make_unique<ScratchFile>(2048 * 512));
    sim::SdCard::Timing timing;
    timing.start_up = 2e-3;
    auto& card = m.board.spi(1).attach<sim::SdCard>(
        "CARD", sim::SdCard::Wiring{pin("RC2"), pin("RA8"), pin("RC5")}, sim::SdCard::Type::sdhc, m.files.back()->path, timing);
    sfr::PORT_A.CNPU.set(1u << 8);  // the data line's pull-up
    m.output(pin("RC2"), true);
    m.open(1, mode);
    for (int i = 0; i < 10; ++i) m.transfer(0xFF);  // 80 clocks deselected
    m.output(pin("RC2"), false);
    auto command = [&](std::uint8_t index, std::uint32_t arg, std::uint8_t crc) {
        for (std::uint8_t b : Bytes{static_cast<std::uint8_t>(0x40 | index), static_cast<std::uint8_t>(arg >> 24),
                                    static_cast<std::uint8_t>(arg >> 16), static_cast<std::uint8_t>(arg >> 8),
                                    static_cast<std::uint8_t>(arg), crc})
            m.transfer(b);
        std::uint8_t r1 = 0xFF;
        for (int i = 0; i < 9 && (r1 & 0x80); ++i) r1 = m.transfer(0xFF);
        return r1;
    };
    if (command(0, 0, 0x95) != 0x01 || command(8, 0x1AA, 0x87) != 0x01) return false;
    for (int i = 0; i < 4; ++i) m.transfer(0xFF);  // R7
    std::uint8_t r1 = 0x01;
    for (int i = 0; i < 20 && r1 == 0x01; ++i) {
        command(55, 0, 0x01);
        r1 = command(41, 1u << 30, 0x01);
        m.wait(1e-3);
    }
    if (r1 != 0x00 || command(24, 3, 0x01) != 0x00) return false;
    Bytes block(512);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7 + 3);
    m.transfer(0xFF);
    m.transfer(0xFE);
    for (std::uint8_t b : block) m.transfer(b);
    m.transfer(0xFF), m.transfer(0xFF);  // CRC
    if ((m.transfer(0xFF) & 0x1F) != 0x05) return false;
    for (int i = 0; i < 10000 && m.transfer(0xFF) != 0xFF; ++i) {
    }
    card.settle();
    return card.sector(3) == block;
}

// RF_CH written after the power-on reset: the register, and the value read back.
bool nrf24l01(Master& m, int mode) {
    auto& radio = m.board.spi(1).attach<sim::Nrf24l01>("RADIO", pin("RB4"), pin("RB5"), pin("RB6"));
    m.output(pin("RB4"), true);
    m.output(pin("RB5"), false);
    m.open(1, mode);
    m.wait(sim::Nrf24l01::power_on_reset_seconds + 0.01);
    m.frame(pin("RB4"), {0x20 | 0x05, 0x4C});
    const Bytes read = m.frame(pin("RB4"), {0x05, 0xFF});
    return radio.reg(0x05) == 0x4C && read[1] == 0x4C;
}

// A 28-bit frequency word and the control word that lets the output run: FREQ0 and a sine.
bool ad9833(Master& m, int mode) {
    auto& dds = m.board.spi(1).attach<sim::Ad9833>("DDS", pin("RB4"));
    m.output(pin("RB4"), true);
    m.open(1, mode);
    constexpr std::uint32_t freq = 0x0ABCDEF;
    for (std::uint16_t word : {0x2100u, 0x4000u | (freq & 0x3FFF), 0x4000u | (freq >> 14), 0xC000u, 0x2000u})
        m.frame(pin("RB4"), {static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)});
    return dds.frequency_register(0) == freq && dds.output() == "sine";
}

// Channel A at half of its 2.048 V range, with LDAC held low: 1.024 V on its output.
bool mcp4822(Master& m, int mode) {
    auto& dac = m.board.spi(2).attach<sim::Mcp4822>("DAC", pin("RB4"), pin("RA0"));
    m.output(pin("RB4"), true);
    m.output(pin("RA0"), false);
    m.open(2, mode);
    m.frame(pin("RB4"), {0x38, 0x00});
    return dac.volts(0) && std::abs(*dac.volts(0) - 1.024) < 1e-9;
}

// A chip of this family as a mode 1 slave (the SPI slave example): the bytes it received, and
// its answer as the master read it.
bool spi_slave(Master& m, int mode) {
    auto& slave = m.board.spi(1).attach<sim::SpiSlaveRecorder>("SLAVE", 1, 20e6, std::nullopt, 0x96);
    m.open(1, mode);
    const std::uint8_t a = m.transfer(0xA5), b = m.transfer(0x3C);
    Bytes received;
    for (const sim::SpiSlaveRecorder::Run& r : slave.runs()) received.insert(received.end(), r.count, r.byte);
    return received == Bytes{0xA5, 0x3C} && a == 0x96 && b == 0x96;
}

// SI and SDI on rising edges: the master's output must change on falling ones (modes 0, 3).
// The MAX6675 has no input; its output changes on every falling edge from the first, so in
// mode 3, whose first edge falls before the module samples, the master misses its first bit.
// The AD9833 takes data on falling edges and needs SCLK high when FSYNC falls: mode 2 only.
// The nRF24L01 likewise, but its output moves on every falling edge from the first, as the
// MAX6675's: in mode 3 its first bit is lost.
// The module as a mode 1 slave samples on falling edges whatever the clock's idle level.
const DeviceCase devices[] = {
    {"ST7565", {0, 3}, st7565},
    {"MAX6675", {0, 1, 2}, max6675},
    {"SdCard", {0, 3}, sd_card},
    {"nRF24L01", {0}, nrf24l01},
    {"AD9833", {2}, ad9833},
    {"MCP4822", {0, 3}, mcp4822},
    {"SpiSlaveMode1", {1, 2}, spi_slave},
};

class SpiModeTable : public ::testing::TestWithParam<DeviceCase> {};

// A model that stops the run at a clock its chip cannot take carries no data either.
TEST_P(SpiModeTable, OnlyTheModesWhoseEdgesFitTheChipCarryData) {
    for (int mode = 0; mode < 4; ++mode) {
        Master m;
        bool carried = false;
        std::string stopped;
        try {
            carried = GetParam().talk(m, mode);
        } catch (const sim::Stop& stop) {
            stopped = stop.message;
        }
        EXPECT_EQ(carried, GetParam().fitting.count(mode) == 1) << "SPI mode " << mode << " " << stopped;
    }
}

INSTANTIATE_TEST_SUITE_P(Chips, SpiModeTable, ::testing::ValuesIn(devices),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
