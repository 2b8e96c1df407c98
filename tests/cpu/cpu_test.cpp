// The chip backend executing chip images: the state in which main starts, exceptions and resets
// that restart the image, the non-maskable interrupt, a debug image's reserved memory, the
// arithmetic runtime computed in place, and the wait skip.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/cpu.h"
#include "sim/flash.h"
#include "sim/image_run.h"

namespace {

constexpr std::uint32_t EXL = 1u << 1, ERL = 1u << 2, BEV = 1u << 22, NMI = 1u << 19, SR = 1u << 20;

// A chip image on a bare board of its part: nothing around the chip.
struct ChipRun {
    sim::Board board;
    sim::Cpu cpu;
    explicit ChipRun(const std::string& image, sim::Part part = sim::Part::PIC32MX220F032B)
        : board(part, 20000000), cpu(board.chip(), sim::ElfImage::read(sim::chip_image_path(image))) {
        board.set_time_budget(board.chip().cycles(1.0));  // a runaway fails the test, not the machine
    }
    std::uint32_t symbol(const std::string& name) const { return cpu.image().symbol(name); }
    std::uint32_t word(const std::string& name, std::uint32_t index = 0) const { return cpu.read_word(symbol(name) + 4 * index); }
    void run_to(const std::string& name) { ASSERT_TRUE(cpu.run_to(symbol(name))) << name << ": " << cpu.stop().message << " at " << std::hex << cpu.pc() << " restarts " << cpu.restarts(); }
};

TEST(ChipStartUp, MainStartsInTheStateTheFrameGuarantees) {
    ChipRun r("cpu_probe");
    r.run_to("main");
    const sim::Cp0& c = r.cpu.cp0();
    EXPECT_EQ(c.status & (0x1u | EXL | ERL | BEV | 0x10u | 0xFF00u), 0u) << std::hex << c.status;  // IE, EXL, ERL, BEV, UM, IM
    EXPECT_EQ(c.status & (SR | NMI), 0u) << "a power-on reset is neither soft nor an NMI";
    EXPECT_EQ((c.status >> 17) & 1, (c.config >> 22) & 1) << "CEE as Config.UDI";
    EXPECT_EQ(c.intctl, 0x20u) << "vector spacing 32 bytes";
    EXPECT_EQ(c.cause, 0x00800000u);
    EXPECT_EQ(c.ebase, 0x9D000000u);
    // Count was set to 0 a few instructions ago (its power-on value is far from it).
    EXPECT_LT(r.cpu.count(), 32u);
    EXPECT_EQ(r.cpu.compare(), 0xFFFFFFFFu);
    EXPECT_EQ(r.cpu.reg(29), 0xA0002000u) << "stack at the top of the 8 KB of RAM";
    EXPECT_EQ(r.cpu.reg(4), 0u);
    EXPECT_EQ(r.cpu.reg(5), 0u);
    EXPECT_EQ(r.word("probe_zeroed"), 0u);
    EXPECT_EQ(r.word("probe_command"), 0u);
    EXPECT_EQ(r.word("probe_initialised"), 0x5EED1234u);
    float first;
    const std::uint32_t bits = r.word("probe_floats");
    std::memcpy(&first, &bits, 4);
    EXPECT_EQ(first, 1.5f);
}

struct RestartCase {
    const char* name;
    std::uint32_t command;
    unsigned exc_code;       // 0: no exception, the software reset itself
    std::uint32_t mask, op;  // the faulting instruction at EPC: (word & mask) == op
};

TEST(ChipExceptions, AddressErrorTrapAndSoftwareResetRestartTheImageWithFreshStatics) {
    const RestartCase cases[] = {
        {"address error", 1, 4, 0xFC000000, 0x8C000000},        // lw
        {"division by zero", 2, 13, 0xFC00003F, 0x00000034},    // teq
        {"store to program flash", 4, 7, 0xFC000000, 0xAC000000},  // sw: bus error
        {"software reset", 3, 0, 0, 0},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChipRun r("cpu_probe");
        r.run_to("probe_ready");
        ASSERT_EQ(r.word("probe_zeroed"), 0xDEADBEEFu);
        r.cpu.write_word(r.symbol("probe_command"), c.command);
        if (c.exc_code) {
            // Vectored as the core does: the general vector at EBase + 0x180, EXL set, Cause and EPC.
            ASSERT_TRUE(r.cpu.run_to(0x9D000180)) << r.cpu.stop().message;
            const sim::Cp0& cp0 = r.cpu.cp0();
            EXPECT_EQ((cp0.cause >> 2) & 31, c.exc_code);
            EXPECT_TRUE(cp0.status & EXL);
            EXPECT_EQ(r.cpu.read_word(cp0.epc) & c.mask, c.op) << "EPC at the faulting instruction";
            if (c.exc_code == 4) {
                EXPECT_EQ(cp0.bad_vaddr, 0xA0000001u);
            }
        }
        r.run_to("main");
        EXPECT_EQ(r.cpu.restarts(), 1);
        EXPECT_TRUE(r.cpu.cp0().status & SR) << "a soft reset";
        EXPECT_EQ(r.word("probe_zeroed"), 0u);
        EXPECT_EQ(r.word("probe_initialised"), 0x5EED1234u);
        EXPECT_EQ(r.word("probe_command"), 0u);
        // And the program runs again to where it was.
        r.run_to("probe_ready");
        EXPECT_EQ(r.cpu.restarts(), 1);
    }
}

TEST(ChipBackend, ABytewideSfrStoreStopsTheRunWithAFault) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    r.cpu.write_word(r.symbol("probe_command"), 5);
    const sim::Stop stop = r.cpu.run();
    EXPECT_EQ(stop.reason, sim::Stop::Reason::fault);
    EXPECT_NE(stop.message.find("1-byte write to LAT"), std::string::npos) << stop.message;
}

TEST(ChipNmi, ReturnsToTheInterruptedInstructionAtOnce) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    sim::Chip& chip = r.board.chip();
    chip.clock().set_budget(chip.now() + 1000);
    EXPECT_EQ(r.cpu.run().reason, sim::Stop::Reason::time_budget);
    const std::uint32_t interrupted = r.cpu.pc();
    const std::uint64_t before = r.cpu.instructions();
    chip.clock().set_budget(chip.now() + 1000);
    r.cpu.nmi();
    ASSERT_TRUE(r.cpu.run_to(interrupted)) << r.cpu.stop().message;
    EXPECT_LE(r.cpu.instructions() - before, 10u) << "the reset vector's test and eret, nothing of start-up";
    EXPECT_EQ(r.cpu.restarts(), 0);
    EXPECT_EQ(r.word("probe_zeroed"), 0xDEADBEEFu) << "statics as the program left them";
    EXPECT_EQ(r.word("probe_initialised"), 0u);
    EXPECT_EQ(r.cpu.cp0().status & (ERL | BEV), 0u);
    EXPECT_TRUE(r.cpu.cp0().status & NMI);
}

TEST(ChipDebugImage, LeavesTheDebuggersRamAndBootFlashUntouched) {
    for (const char* image : {"flash_word_demo_debug", "flash_write_demo_debug"}) {
        SCOPED_TRACE(image);
        ChipRun r(image);
        EXPECT_EQ(r.symbol("_norvo_data_start"), 0xA0000200u);
        for (std::uint32_t a = 0xA0000000; a < 0xA0000200; a += 4) r.cpu.write_word(a, a * 0x9E3779B1u);
        std::vector<std::uint32_t> boot;
        for (std::uint32_t a = 0xBFC00490; a < 0xBFC00BF0; a += 4) boot.push_back(r.cpu.read_word(a));
        r.board.set_time_budget(r.board.chip().cycles(0.02));
        EXPECT_EQ(r.cpu.run().reason, sim::Stop::Reason::idle) << r.cpu.stop().message;
        EXPECT_FALSE(r.board.chip().get<sim::Flash>().log().empty()) << "the program did its work";
        for (std::uint32_t a = 0xA0000000; a < 0xA0000200; a += 4) ASSERT_EQ(r.cpu.read_word(a), a * 0x9E3779B1u) << std::hex << a;
        for (std::uint32_t i = 0; i < boot.size(); ++i) {
            EXPECT_EQ(boot[i], 0xFFFFFFFFu) << "nothing of the program in the debugger's boot flash";
            ASSERT_EQ(r.cpu.read_word(0xBFC00490 + 4 * i), boot[i]);
        }
    }
}

template <class T>
T from_bits(const ChipRun& r, const std::string& name, std::uint32_t index) {
    T value;
    if constexpr (sizeof(T) == 4) {
        const std::uint32_t bits = r.word(name, index);
        std::memcpy(&value, &bits, 4);
    } else {
        const std::uint64_t bits = r.word(name, 2 * index) | std::uint64_t{r.word(name, 2 * index + 1)} << 32;
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

TEST(ChipArithmetic, SoftFloatResultsComputedInPlaceMatchTheHosts) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    const float a = from_bits<float>(r, "probe_floats", 0), b = from_bits<float>(r, "probe_floats", 1),
                c = from_bits<float>(r, "probe_floats", 2), d = from_bits<float>(r, "probe_floats", 3);
    const double x = from_bits<double>(r, "probe_doubles", 0), y = from_bits<double>(r, "probe_doubles", 1),
                 z = from_bits<double>(r, "probe_doubles", 2);
    // The same expressions as the probe's main, on the host's hardware floating point.
    const float floats[] = {a + b, a * c, b / c, d - a, static_cast<float>(y), static_cast<float>(static_cast<std::int32_t>(d) / 3)};
    const double doubles[] = {x + y, x * y, x / y, z * z, static_cast<double>(b) - y};
    const std::int32_t ints[] = {static_cast<std::int32_t>(b * 1000.0f), static_cast<std::int32_t>(x * y * 1e6), (a < b) + 2 * (x > y)};
    for (std::uint32_t i = 0; i < 6; ++i) {
        const float got = from_bits<float>(r, "probe_float_results", i);
        EXPECT_EQ(std::memcmp(&got, &floats[i], 4), 0) << "float " << i << ": " << got << " vs " << floats[i];
    }
    for (std::uint32_t i = 0; i < 5; ++i) {
        const double got = from_bits<double>(r, "probe_double_results", i);
        EXPECT_EQ(std::memcmp(&got, &doubles[i], 8), 0) << "double " << i << ": " << got << " vs " << doubles[i];
    }
    for (std::uint32_t i = 0; i < 3; ++i) EXPECT_EQ(static_cast<std::int32_t>(r.word("probe_int_results", i)), ints[i]) << "int " << i;
}

// Every pin change of a run: which pin, its level, when.
struct PinEvent {
    int pin;
    bool level;
    sim::Cycles at;
    bool operator==(const PinEvent&) const = default;
};

struct Traced {
    std::vector<PinEvent> trace;
    std::uint64_t instructions;
    sim::Stop::Reason ended;
};

Traced traced_run(const char* image, double seconds, bool skip) {
    ChipRun r(image);
    Traced t;
    sim::Pins& pins = r.board.pins();
    for (std::uint8_t port = 0; port < sim::Pins::ports; ++port)
        for (std::uint8_t bit = 0; bit < 16; ++bit) {
            const sim::Pin p{port, bit};
            if (!pins.exists(p)) continue;
            pins.on_change(p, [&t, id = port * 16 + bit](bool level, sim::Cycles at) { t.trace.push_back({id, level, at}); });
        }
    r.board.set_time_budget(r.board.chip().cycles(seconds));
    r.cpu.set_skip_waits(skip);
    t.ended = r.cpu.run().reason;
    t.instructions = r.cpu.instructions();
    return t;
}

TEST(ChipWaitSkip, GivesTheSamePinTraceAsExecutingEveryInstruction) {
    // blink_demo waits on the core timer; dds_sine_demo sends its words and idles.
    for (auto [image, seconds] : {std::pair{"blink_demo", 2.5}, std::pair{"dds_sine_demo", 0.05}}) {
        SCOPED_TRACE(image);
        const Traced skipped = traced_run(image, seconds, true), executed = traced_run(image, seconds, false);
        ASSERT_GT(executed.trace.size(), 2u);
        EXPECT_EQ(skipped.trace, executed.trace);
        EXPECT_LT(skipped.instructions * 20, executed.instructions) << "the skip jumped over the waits";
    }
}

}  // namespace
