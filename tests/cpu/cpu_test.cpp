// The chip backend executing chip images: the state in which main starts, the memory map,
// exceptions and resets that restart the image and their account, RCON across resets, the
// non-maskable interrupt, a debug image's reserved memory, the arithmetic runtime computed in
// place, the wait skip, and the image runner's check of the chip image it is given.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pic32mx_hw.h"
#include "sim/board.h"
#include "sim/cpu.h"
#include "sim/flash.h"
#include "sim/image_run.h"
#include "sim/process.h"

namespace {

// Masks within the CP0 Status register. SR and NMI tell the kinds of reset apart: both are clear
// after power-on, SR is set after a software reset, NMI after a non-maskable interrupt.
constexpr std::uint32_t EXL = 1u << 1, ERL = 1u << 2, BEV = 1u << 22, NMI = 1u << 19, SR = 1u << 20;

// A chip image on a bare board of its part: nothing around the chip.
struct ChipRun {
    // Must stay declared before cpu: members are built in this order, and cpu is constructed from
    // board.chip().
    sim::Board board;
    sim::Cpu cpu;
    explicit ChipRun(const std::string& image, sim::Part part = sim::Part::PIC32MX220F032B)
        : board(part, 20000000), cpu(board.chip(), sim::ElfImage::read(sim::chip_image_path(image))) {
        board.set_time_budget(board.chip().cycles(1.0));  // a runaway fails the test, not the machine
    }
    std::uint32_t symbol(const std::string& name) const { return cpu.image().symbol(name); }
    // The index counts 32-bit words, so index 1 reads 4 bytes past the symbol.
    std::uint32_t word(const std::string& name, std::uint32_t index = 0) const { return cpu.read_word(symbol(name) + 4 * index); }
    // A failed ASSERT leaves only this helper. The calling test goes on, with the failure
    // recorded.
    void run_to(const std::string& name) { ASSERT_TRUE(cpu.run_to(symbol(name))) << name << ": " << cpu.stop().message << " at " << std::hex << cpu.pc() << " restarts " << cpu.restarts().size(); }
    // This only stores into the image's RAM. The image acts on it once a later run or run_to lets
    // it execute.
    void command(std::uint32_t number) { cpu.write_word(symbol("probe_command"), number); }
    void command(std::uint32_t number, std::uint32_t address) {
        cpu.write_word(symbol("probe_address"), address);
        command(number);
    }
};

// Stopping at main's first instruction shows what reset and start-up code left behind, before the
// program changes any of it.
TEST(ChipStartUp, MainStartsInTheStateTheFrameGuarantees) {
    ChipRun r("cpu_probe");
    r.run_to("main");
    const sim::Cp0& c = r.cpu.cp0();
    EXPECT_EQ(c.status & (0x1u | EXL | ERL | BEV | 0x10u | 0xFF00u), 0u) << std::hex << c.status;  // IE, EXL, ERL, BEV, UM, IM
    EXPECT_EQ(c.status & (SR | NMI), 0u) << "a power-on reset is neither soft nor an NMI";
    EXPECT_EQ((c.status >> 17) & 1, (c.config >> 22) & 1) << "CEE as Config.UDI";
    // The spacing field starts at bit 5 and counts in units of 32 bytes: 0x20 >> 5 is 1.
    EXPECT_EQ(c.intctl, 0x20u) << "vector spacing 32 bytes";
    // Just bit 23, IV, is set: interrupts use their own vector instead of the general one. No
    // exception code or pending interrupt is left over.
    EXPECT_EQ(c.cause, 0x00800000u);
    EXPECT_EQ(c.ebase, 0x9D000000u);
    // Count was set to 0 a few instructions ago (its power-on value is far from it).
    EXPECT_LT(r.cpu.count(), 32u);
    // Count starts near 0 and runs at half the 20 MHz clock, so it needs about 429 seconds to
    // reach this value.
    EXPECT_EQ(r.cpu.compare(), 0xFFFFFFFFu);
    // Register 29 is the stack pointer: 0xA0000000 + 0x2000. It points just past RAM, as the stack
    // grows down from there.
    EXPECT_EQ(r.cpu.reg(29), 0xA0002000u) << "stack at the top of the 8 KB of RAM";
    // Registers 4 and 5 carry the first two arguments, so main gets argc 0 and a null argv.
    EXPECT_EQ(r.cpu.reg(4), 0u);
    EXPECT_EQ(r.cpu.reg(5), 0u);
    // By probe_ready the program has changed its statics: probe_zeroed is then 0xDEADBEEF and
    // probe_initialised 0. The tests below use this to tell freshly set statics from kept ones.
    EXPECT_EQ(r.word("probe_zeroed"), 0u);
    EXPECT_EQ(r.word("probe_command"), 0u);
    EXPECT_EQ(r.word("probe_initialised"), 0x5EED1234u);
    float first;
    // The word is copied as bits, not converted: 0x3FC00000 is 1.5f.
    const std::uint32_t bits = r.word("probe_floats");
    std::memcpy(&first, &bits, 4);
    EXPECT_EQ(first, 1.5f);
}

// Probe commands: a load, a store and a call at probe_address, a division by zero, a software reset.
enum : std::uint32_t { load = 1, divide = 2, reset = 3, store = 4, call = 6, counted_loop = 7, store_in_delay_slot = 8 };
// Instruction words with only their top six bits set as the opcode. Masking a word with opcode
// drops its registers and offset, so any lw or any sw matches, whichever registers the compiler
// chose.
constexpr std::uint32_t lw = 0x8C000000, sw = 0xAC000000, b = 0x10000000, opcode = 0xFC000000;

// One way to make the probe restart, with what the core must report about it. For division by zero
// the mask 0xFC00003F keeps the opcode and the function field and ignores the trap's code field,
// so any teq matches.
struct RestartCase {
    const char* name;
    std::uint32_t command, address;
    unsigned exc_code;       // 0: no exception, the software reset itself
    std::uint32_t mask, op;  // the faulting instruction at EPC: (word & mask) == op; mask 0: a fetch, EPC is the address
    bool bad_vaddr;          // BadVAddr holds the address (address errors only)
};

TEST(ChipExceptions, FaultsOfTheMemoryMapTrapAndSoftwareResetRestartTheImageWithFreshStatics) {
    // Codes: 4 is an address error on a load or fetch, 6 a bus error on a fetch, 7 a bus error on
    // data, 13 a trap. 0xA0000001 and 0x9D000102 give code 4 because neither is a multiple of
    // four; the second is even, but still no place for a 4-byte instruction.
    const RestartCase cases[] = {
        {"address error", load, 0xA0000001, 4, opcode, lw, true},
        {"division by zero", divide, 0, 13, 0xFC00003F, 0x00000034, false},  // teq
        {"store to program flash", store, 0xBD000000, 7, opcode, sw, false},  // only the flash controller writes it
        // kuseg goes to 0x40000000 up, where this chip has nothing: not onto RAM.
        {"store through a null pointer", store, 0x00000000, 7, opcode, sw, false},
        {"store through a null pointer in a delay slot", store_in_delay_slot, 0x00000000, 7, opcode, b, false},  // EPC at the branch
        {"load through kuseg", load, 0x00000010, 7, opcode, lw, false},
        // Boot flash is 3 KiB: the KiB above it is no memory, in either window.
        {"load above boot flash", load, 0xBFC00C00, 7, opcode, lw, false},
        {"load above boot flash through KSEG0", load, 0x9FC00FFC, 7, opcode, lw, false},
        {"call through a null pointer", call, 0x00000000, 6, 0, 0, false},
        {"call into RAM", call, 0xA0000100, 6, 0, 0, false},  // RAM holds no program partition
        {"call to an odd address", call, 0x9D000102, 4, 0, 0, true},
        {"software reset", reset, 0, 0, 0, 0, false},
    };
    for (const RestartCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new chip, so the restart list starts empty and no case sees flags or
        // RAM left by another.
        ChipRun r("cpu_probe");
        r.run_to("probe_ready");
        // Precondition for the checks after the restart: if the program had not changed its
        // statics, finding 0 there later would prove nothing.
        ASSERT_EQ(r.word("probe_zeroed"), 0xDEADBEEFu);
        // The store commands write probe_value. Should a null pointer store land in RAM, this
        // pattern would show up in the first RAM word, which is read below before the image runs
        // on.
        r.cpu.write_word(r.symbol("probe_value"), 0xA5A5A5A5);
        r.command(c.command, c.address);
        const std::uint32_t ram_at_zero = r.cpu.read_word(0xA0000000);
        std::uint32_t epc = 0, bad_vaddr = 0;
        // A software reset takes no exception, so that case never passes the general vector and
        // goes straight on to main.
        if (c.exc_code) {
            // Vectored as the core does: the general vector at EBase + 0x180, EXL set, Cause and EPC.
            if (!r.cpu.run_to(0x9D000180)) {
                ADD_FAILURE() << "no exception: " << r.cpu.stop().message;
                // Without an exception there are no registers worth comparing, so the case ends
                // here and the next one still runs.
                continue;
            }
            const sim::Cp0& cp0 = r.cpu.cp0();
            // The exception code sits in bits 2 to 6 of Cause.
            EXPECT_EQ((cp0.cause >> 2) & 31, c.exc_code);
            EXPECT_TRUE(cp0.status & EXL);
            // The delay slot case is the one whose expected instruction is the branch. There EPC
            // names the branch, not the store, and BD says so.
            EXPECT_EQ(cp0.cause >> 31, c.mask && c.op == b ? 1u : 0u) << "Cause.BD";
            // After a failed fetch there is no instruction to read at EPC, so EPC itself is
            // compared with the address called.
            if (c.mask)
                EXPECT_EQ(r.cpu.read_word(cp0.epc) & c.mask, c.op) << "EPC at the faulting instruction";
            else
                EXPECT_EQ(cp0.epc, c.address) << "EPC at the fetch";
            if (c.bad_vaddr) {
                EXPECT_EQ(cp0.bad_vaddr, c.address);
            }
            EXPECT_EQ(r.cpu.read_word(0xA0000000), ram_at_zero) << "the refused store left RAM alone";
            // Kept for comparison with the restart record, since the handler's reset and start-up
            // run before that record is checked.
            epc = cp0.epc;
            bad_vaddr = cp0.bad_vaddr;
        }
        // From the vector the image's own handler runs and resets the chip, which leads back to
        // main.
        r.run_to("main");
        // The exception and the reset its handler makes count as one restart, recorded under the
        // exception. Status still shows the soft reset.
        ASSERT_EQ(r.cpu.restarts().size(), 1u);
        const sim::Restart& restart = r.cpu.restarts()[0];
        if (c.exc_code) {
            EXPECT_EQ(restart.cause, sim::Restart::Cause::exception);
            EXPECT_EQ(restart.exc_code, c.exc_code);
            EXPECT_EQ(restart.epc, epc);
            EXPECT_EQ(restart.bad_vaddr, bad_vaddr);
        } else {
            EXPECT_EQ(restart.cause, sim::Restart::Cause::software_reset);
        }
        EXPECT_TRUE(r.cpu.cp0().status & SR) << "a soft reset";
        EXPECT_EQ(r.word("probe_zeroed"), 0u);
        EXPECT_EQ(r.word("probe_initialised"), 0x5EED1234u);
        EXPECT_EQ(r.word("probe_command"), 0u);
        // And the program runs again to where it was.
        r.run_to("probe_ready");
        // Start-up cleared probe_command, so the second pass does not repeat the fault.
        EXPECT_EQ(r.cpu.restarts().size(), 1u);
    }
}

TEST(ChipMemoryMap, TheConfigurationWordsAtTheTopOfBootFlashReadAsMemory) {
    // Boot flash ends at 0xBFC00C00, so 0xBFC00BFC is its last word and 0xBFC00BF0 the first of
    // the four configuration words.
    for (auto [address, word] : {std::pair{0xBFC00BFCu, 0x7FFFFFFBu}, std::pair{0xBFC00BF0u, 0xBFFFFFFFu}}) {
        SCOPED_TRACE(address);
        ChipRun r("cpu_probe");
        r.run_to("probe_ready");
        r.command(load, address);
        sim::Chip& chip = r.board.chip();
        // The budget is an absolute cycle, hence the sum with now. 2000 cycles are 100
        // microseconds at 20 MHz, in which the probe does the load and puts the result in
        // probe_value.
        chip.clock().set_budget(chip.now() + 2000);
        EXPECT_EQ(r.cpu.run().reason, sim::Stop::Reason::time_budget);
        EXPECT_EQ(r.word("probe_value"), word) << "DEVCFG of group C";
        EXPECT_TRUE(r.cpu.restarts().empty());
    }
}

TEST(ChipResetControl, RconKeepsItsFlagsThroughASoftwareResetAndAddsSwr) {
    // RCONCLR is the clear alias 4 bytes above RCON: a 1 written there clears that bit and leaves
    // the others.
    constexpr std::uint32_t RCON = 0xBF80F600, RCONCLR = 0xBF80F604, POR = 1, BOR = 2, SWR = 1u << 6;
    ChipRun r("cpu_probe");
    sim::Chip& chip = r.board.chip();
    r.run_to("probe_ready");
    EXPECT_EQ(chip.peek(RCON), POR | BOR) << "power-on";
    r.command(reset);
    r.run_to("main");
    EXPECT_EQ(chip.peek(RCON), POR | BOR | SWR) << "a reset leaves the flags to software";
    // The program clears POR (as software that has seen it does), then resets again.
    r.run_to("probe_ready");
    // The value goes in first, because the store command writes whatever probe_value holds to the
    // given address.
    r.cpu.write_word(r.symbol("probe_value"), POR);
    r.command(store, RCONCLR);
    chip.clock().set_budget(chip.now() + 2000);
    EXPECT_EQ(r.cpu.run().reason, sim::Stop::Reason::time_budget);
    ASSERT_EQ(chip.peek(RCON), BOR | SWR);
    // The previous run used up its budget, so it must be moved on before the chip can execute
    // anything more.
    chip.clock().set_budget(chip.now() + chip.cycles(0.1));
    r.command(reset);
    r.run_to("main");
    // RCON goes 0x03, 0x43 after the first reset, 0x42 once POR is cleared, and stays 0x42: the
    // second reset sets SWR again but does not bring POR back.
    EXPECT_EQ(chip.peek(RCON), BOR | SWR);
    EXPECT_EQ(r.cpu.restarts().size(), 2u);
}

std::string hex(std::uint32_t value) {
    char text[16];
    // Eight digits with leading zeros, to match the report's text exactly. With the prefix and the
    // terminator that takes 11 of the 16 bytes.
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// The report's account: a line per restart with its cause, then the count, as the runners print
// it; the image tests' run helper refuses a run with more restarts than the test expects.
std::vector<std::vector<std::string>> restart_lines(const sim::ImageRun& run) {
    std::vector<std::vector<std::string>> lines;
    for (const auto& r : run.records)
        if (r[0] == "restart") lines.emplace_back(r.begin() + 3, r.end());  // without "restart", cycle, seconds
    return lines;
}

// Brings about all three kinds of restart in one run, in a known order, then reads the account
// back through the same parser the image tests use.
TEST(RestartReport, ALinePerRestartWithItsCauseThenTheCountWhichTheRunHelperHolds) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    r.command(store, 0x00000000);  // a null pointer store: bus error, and the handler resets
    ASSERT_TRUE(r.cpu.run_to(0x9D000180));
    // Read at the vector, before the handler's reset, so the report can be checked against the
    // registers themselves.
    const std::uint32_t store_at = r.cpu.cp0().epc, bad_vaddr = r.cpu.cp0().bad_vaddr;
    r.run_to("main");
    r.run_to("probe_ready");
    // The CPU stands at probe_ready with that instruction not yet executed, so this is the address
    // ErrorEPC holds and the one the run returns to.
    r.cpu.nmi();
    r.run_to("probe_ready");
    r.command(reset);
    r.run_to("main");
    std::ostringstream report;
    // report_restarts writes only the restart account, so the run line that heads a report is
    // added by hand.
    report << "run cpu_probe PIC32MX220F032B 20000000 0.010000000 time budget\n";
    r.board.chip().report_restarts(report);
    const sim::ImageRun run = sim::read_report(report.str());
    EXPECT_EQ(run.restarts, 3);
    EXPECT_EQ(restart_lines(run), (std::vector<std::vector<std::string>>{
                                      {"exception", "7", "DBE", "epc", hex(store_at), "badvaddr", hex(bad_vaddr)},
                                      {"nmi", "errorepc", hex(r.symbol("probe_ready"))},
                                      {"software-reset"},
                                  }));
    EXPECT_NO_THROW(sim::check_restarts(run, 3));
    try {
        sim::check_restarts(run, 2);
        ADD_FAILURE() << "three restarts where the test expects two";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("exception 7 DBE epc " + hex(store_at)), std::string::npos) << e.what();
    }
    // A missing count is not taken as zero: the check throws even though no restart is expected.
    EXPECT_THROW(sim::check_restarts(sim::read_report("run cpu_probe PIC32MX220F032B 20000000 0.01 time budget\n"), 0),
                 std::runtime_error)
        << "a report without the count";
}

TEST(RestartReport, TheHostProgramsSoftwareResetIsReportedAsTheChipImages) {
    // The host program cannot start its main again: the reset ends its run, with the same account.
    sim::Board board(sim::Part::PIC32MX220F032B, 20000000);
    board.set_time_budget(board.chip().cycles(1.0));
    // The three key writes must come in this order to unlock the reset register; while it is
    // locked, the write to it is ignored.
    hw::write32(0xBF80F230, 0);
    hw::write32(0xBF80F230, 0xAA996655);
    hw::write32(0xBF80F230, 0x556699AA);
    // This is the set alias of RSWRST, 8 bytes above it. The write only arms the reset; the read
    // of the register below triggers it.
    hw::write32(0xBF80F618, 1);
    sim::Cycles at = 0;
    try {
        (void)hw::read32(0xBF80F610);
        ADD_FAILURE() << "no software reset";
    } catch (const sim::Stop& stop) {
        EXPECT_EQ(stop.reason, sim::Stop::Reason::software_reset);
        at = stop.at;
    }
    std::ostringstream report;
    board.chip().report_restarts(report);
    const sim::ImageRun run = sim::read_report("run x PIC32MX220F032B 20000000 0.000001000 software reset\n" + report.str());
    EXPECT_EQ(run.restarts, 1);
    EXPECT_EQ(restart_lines(run), (std::vector<std::vector<std::string>>{{"software-reset"}}));
    // The run line, one restart and the closing count. Field 1 of the restart line is its cycle,
    // which must equal the one in the Stop.
    ASSERT_EQ(run.records.size(), 3u);
    EXPECT_EQ(run.records[1][1], std::to_string(at));
    EXPECT_THROW(sim::check_restarts(run, 0), std::runtime_error);
}

// A board's runner with a chip image: its exit code, what it said on stderr, and its report.
struct RunnerRun {
    int exit_code;
    std::string said, report;
};

RunnerRun run_runner(const std::string& board_image, const std::string& elf) {
    const std::string record = sim::temporary_file();
    // The order of the redirections matters: stderr is joined to the pipe first, and only then is
    // stdout discarded. Swapped, both would be lost.
    const std::string command = std::string(NORVO_HOST_IMAGES_DIR) + "/" + board_image + " --time 10ms --record " + record +
                                " --chip " + elf + " 2>&1 >/dev/null";
    RunnerRun run{};
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run " + command);
    char buffer[256];
    // Reads to the end of the output before pclose, so the runner cannot block on a full pipe
    // while it is being waited for.
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.said.append(buffer, n);
    const int status = pclose(pipe);
    // The exit status means something only after a normal exit; a runner killed by a signal gives
    // -1.
    run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.report = sim::take_file(record);
    return run;
}

std::string file_with(const std::string& bytes) {
    const std::string path = sim::temporary_file();
    // The unnamed stream closes at the end of this statement, so the bytes are in the file before
    // a runner opens it. The caller removes the file.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

TEST(ChipImageRunner, RunsABoardsOwnChipImageOnlyAndNamesTheFileItRefuses) {
    const std::string blink = sim::chip_image_path("blink_demo");
    std::ifstream in(blink, std::ios::binary);
    const std::string elf((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string unnoted = elf;  // the same code with its image note's owner changed
    // The length 6 is given so that the terminating zero belongs to the search; a plain literal
    // would end before it.
    const std::size_t owner = unnoted.find(std::string("norvo\0", 6));
    ASSERT_NE(owner, std::string::npos);
    // One letter changes and no length does, so the file stays a well-formed ELF image and only
    // the note's owner fails to match.
    unnoted[owner + 1] = 'e';
    // 40 bytes keep the ELF magic but are less than the 52-byte header, so this file is refused as
    // truncated, not as another format.
    const std::string text = file_with("run blink_demo\n"), cut = file_with(elf.substr(0, 40)), other = file_with(unnoted);
    const struct {
        const char* board;
        std::string elf, message;
    } refused[] = {
        {"uart_hello_demo", blink,
         blink + ": the chip image of blink_demo (PIC32MX220F032B), not of this board's uart_hello_demo (PIC32MX150F128B)"},
        {"blink_demo", text, text + ": not an ELF file"},
        {"blink_demo", cut, cut + ": truncated ELF file"},
        {"blink_demo", other, other + ": no image note: not a chip image of this build"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        const RunnerRun run = run_runner(c.board, c.elf);
        EXPECT_EQ(run.exit_code, 2);
        // Compares all of stderr, so any further output would fail the test too.
        EXPECT_EQ(run.said, std::string(c.board) + ": " + c.message + "\n");
        EXPECT_EQ(run.report, "") << "nothing ran";
    }
    for (const std::string& path : {text, cut, other}) std::remove(path.c_str());

    // The counterpart to the refusals: the same file, unaltered and on its own board, must run its
    // full 10 ms.
    const RunnerRun own = run_runner("blink_demo", blink);
    EXPECT_EQ(own.exit_code, 0) << own.said;
    const sim::ImageRun report = sim::read_report(own.report);
    EXPECT_EQ(report.ended, "time budget");
    EXPECT_EQ(report.restarts, 0);
    EXPECT_EQ(report.records.back(), (std::vector<std::string>{"restarts", "0"})) << "the count ends the report";
}

TEST(ChipBackend, ABytewideSfrStoreStopsTheRunWithAFault) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    r.cpu.write_word(r.symbol("probe_command"), 5);
    const sim::Stop stop = r.cpu.run();
    // The backend ends the whole run here; it does not raise an exception in the image, which
    // would restart it.
    EXPECT_EQ(stop.reason, sim::Stop::Reason::fault);
    EXPECT_NE(stop.message.find("1-byte write to LAT"), std::string::npos) << stop.message;
}

TEST(ChipNmi, ReturnsToTheInterruptedInstructionAtOnce) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    sim::Chip& chip = r.board.chip();
    // Lets the probe run on for 1000 cycles, so that the interrupt hits wherever the program then
    // is and not at a chosen symbol.
    chip.clock().set_budget(chip.now() + 1000);
    EXPECT_EQ(r.cpu.run().reason, sim::Stop::Reason::time_budget);
    const std::uint32_t interrupted = r.cpu.pc();
    const std::uint64_t before = r.cpu.instructions();
    chip.clock().set_budget(chip.now() + 1000);
    r.cpu.nmi();
    ASSERT_TRUE(r.cpu.run_to(interrupted)) << r.cpu.stop().message;
    EXPECT_LE(r.cpu.instructions() - before, 10u) << "the reset vector's test and eret, nothing of start-up";
    ASSERT_EQ(r.cpu.restarts().size(), 1u);
    EXPECT_EQ(r.cpu.restarts()[0].cause, sim::Restart::Cause::nmi);
    EXPECT_EQ(r.cpu.restarts()[0].epc, interrupted);
    // Start-up would have set these to 0 and 0x5EED1234, so the values show that it did not run.
    EXPECT_EQ(r.word("probe_zeroed"), 0xDEADBEEFu) << "statics as the program left them";
    EXPECT_EQ(r.word("probe_initialised"), 0u);
    // An NMI sets both bits. eret clears ERL only, so the code at the reset vector has to clear
    // BEV itself before returning.
    EXPECT_EQ(r.cpu.cp0().status & (ERL | BEV), 0u);
    EXPECT_TRUE(r.cpu.cp0().status & NMI);
}

TEST(ChipNmi, InADelaySlotReturnsToItsBranch) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    r.command(counted_loop);
    r.run_to("probe_delay_slot");
    // The branch is the instruction just before its delay slot, 4 bytes lower.
    const std::uint32_t branch = r.symbol("probe_delay_slot") - 4;
    r.cpu.nmi();
    EXPECT_EQ(r.cpu.cp0().error_epc, branch);
    r.run_to("probe_loop_done");
    // Returning to the delay slot instead would fall through after it and end the loop early.
    EXPECT_EQ(r.word("probe_loop_counts", 0), 1000u);
    EXPECT_EQ(r.word("probe_loop_counts", 1), 1000u);
    ASSERT_EQ(r.cpu.restarts().size(), 1u);
    EXPECT_EQ(r.cpu.restarts()[0].epc, branch);
}

TEST(ChipDebugImage, LeavesTheDebuggersRamAndBootFlashUntouched) {
    for (const char* image : {"flash_word_demo_debug", "flash_write_demo_debug"}) {
        SCOPED_TRACE(image);
        ChipRun r(image);
        // The first 0x200 bytes of RAM are the reserved part, and the image's own data begins
        // right after them.
        EXPECT_EQ(r.symbol("_norvo_data_start"), 0xA0000200u);
        // Multiplying by an odd constant gives each word a different, nonzero value, so a cleared,
        // copied or shifted word would be noticed. The fill must come before the first instruction
        // runs.
        for (std::uint32_t a = 0xA0000000; a < 0xA0000200; a += 4) r.cpu.write_word(a, a * 0x9E3779B1u);
        std::vector<std::uint32_t> boot;
        // Stops short of 0xBFC00BF0, where the configuration words begin; those are programmed and
        // would not read as erased flash.
        for (std::uint32_t a = 0xBFC00490; a < 0xBFC00BF0; a += 4) boot.push_back(r.cpu.read_word(a));
        r.board.set_time_budget(r.board.chip().cycles(0.02));
        EXPECT_EQ(r.cpu.run().reason, sim::Stop::Reason::idle) << r.cpu.stop().message;
        // Without this, a program that stopped early would pass, having touched nothing at all.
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
        // A double takes two words, the low one first: index 1 joins words 2 and 3. T must
        // therefore be 4 or 8 bytes wide.
        const std::uint64_t bits = r.word(name, 2 * index) | std::uint64_t{r.word(name, 2 * index + 1)} << 32;
        std::memcpy(&value, &bits, 8);
    }
    return value;
}

TEST(ChipArithmetic, SoftFloatResultsComputedInPlaceMatchTheHosts) {
    ChipRun r("cpu_probe");
    r.run_to("probe_ready");
    // The operands come from the image's memory, so host and chip start from the same bits.
    const float a = from_bits<float>(r, "probe_floats", 0), b = from_bits<float>(r, "probe_floats", 1),
                c = from_bits<float>(r, "probe_floats", 2), d = from_bits<float>(r, "probe_floats", 3);
    const double x = from_bits<double>(r, "probe_doubles", 0), y = from_bits<double>(r, "probe_doubles", 1),
                 z = from_bits<double>(r, "probe_doubles", 2);
    // The same expressions as the probe's main, on the host's hardware floating point.
    const float floats[] = {a + b, a * c, b / c, d - a, static_cast<float>(y), static_cast<float>(static_cast<std::int32_t>(d) / 3)};
    const double doubles[] = {x + y, x * y, x / y, z * z, static_cast<double>(b) - y};
    // The last entry packs two comparisons into one number: 1 for a < b plus 2 for x > y.
    const std::int32_t ints[] = {static_cast<std::int32_t>(b * 1000.0f), static_cast<std::int32_t>(x * y * 1e6), (a < b) + 2 * (x > y)};
    for (std::uint32_t i = 0; i < 6; ++i) {
        const float got = from_bits<float>(r, "probe_float_results", i);
        // Compares bits rather than values, so 0.0 against -0.0 fails and the last bit of rounding
        // counts.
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
    // Lets whole traces be compared with ==, down to the exact cycle of each change.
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
            // t is captured by reference and filled during the run; id is copied, as port and bit
            // move on. Port 1, bit 4 becomes 20.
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
        // Two empty traces would also be equal, so the run must have shown some pin activity
        // first.
        ASSERT_GT(executed.trace.size(), 2u);
        EXPECT_EQ(skipped.trace, executed.trace);
        // The skipping run must execute less than a twentieth of the instructions: against
        // 1,000,000 executed, fewer than 50,000.
        EXPECT_LT(skipped.instructions * 20, executed.instructions) << "the skip jumped over the waits";
    }
}

}  // namespace
