// Every command in the README's code blocks, run as a reader runs it: each exits 0 and prints the
// line that the README's text beside it says it shows. A code block line that this table does not
// know fails the test, so a new example gets its row here.
//
// Paths are the README's, with these stand-ins: build/host is the build this test belongs to,
// build/chip/images the chip images it runs, and build/sim the optimised build where it has been
// built (its runs and reports are the same as the sanitized build's, only faster), this test's
// build otherwise; /tmp is a scratch folder of this test's own. The build commands themselves are
// not run here: they are how the tests come to run at all.
#include <gtest/gtest.h>
#include <regex.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "command.h"
#include "test_file.h"

namespace {

struct Example {
    std::string command;   // as the README gives it, continuation lines joined
    std::string expected;  // a line of the output matches this extended regular expression; empty: not run
    std::string runs_as{};  // where the test runs it otherwise (placeholders below)
};

// {host}, {sim}, {chip}, {tmp}: the stand-ins of the header.
const std::vector<Example> examples = {
    // The builds and the test run themselves.
    {"tools/build-images", ""},
    {"tools/run-tests", ""},
    {"cmake --preset sim && cmake --build --preset sim", ""},
    // Running an example.
    {"build/host/images/blink_demo --time 5s", R"(^led LED1 RA0 off 20000040 1\.000002000$)"},
    {R"(build/host/images/io_buttons_demo --time 50ms --at "10ms S1 press" --at "30ms S1 release")",
     R"(^led LED1 RA0 off 200004 0\.010000200$)"},
    {"build/sim/images/imu_accel_demo --time 10s", R"(^glcd GLCD row [0-9][0-9] [.#]*#[.#]*$)"},
    {"build/host/images/flash_word_demo --time 10ms --flash /tmp/flash.bin", R"(^flash FLASH op 1 word-program 0x1D000100 )"},
    {R"(build/host/images/flash_id_demo --time 1s --at "0ms FLASH devid 0x04A00054" --at "0ms FLASH revision 3")",
     R"(^lcd LCD row 2 \|Device Rev\.: 03 \|$)"},
    {"truncate -s 32M /tmp/card.img && mkfs.fat /tmp/card.img", R"(^mkfs\.fat )"},
    {R"(build/host/images/sd_data_logger --time 10s --card /tmp/card.img --at "2.5s START press" --at "2.6s START release" --at "9s STOP press" --at "9.2s STOP release")",
     R"(^card-start CARD [0-9])"},
    {"mdir -i /tmp/card.img ::", R"(^LOG_1 +TXT )"},
    {"mtype -i /tmp/card.img ::LOG_1.TXT", R"(^Date   Time   Acc_X   Acc_Y   Acc_Z   Gyro_X   Gyro_Y   Gyro_Z$)"},
    // The chip images.
    {"build/host/images/blink_demo --time 5s --chip build/chip/images/blink_demo.elf", R"(^led LED1 RA0 off [0-9]+ 1\.0000[0-9]+$)"},
    {R"(build/host/images/io_buttons_demo --time 50ms --chip build/chip/images/io_buttons_demo.elf --at "10ms S1 press")",
     R"(^led LED1 RA0 off [0-9]+ 0\.0100[0-9]+$)"},
    // Benches.
    {R"(build/host/bench --board left=radio_txrx_demo --board right=radio_txrx_demo --board listener=radio_rx_debug_demo --time 300ms --at "170ms left.S1 press" --at "185ms left.S1 release")",
     R"(^listener nrf24l01 RADIO received 0 at [0-9.]+ pipe 0 payload 01 00 )"},
    {"build/host/bench sim/bench/radio.bench", R"(^left nrf24l01 RADIO received 0 at [0-9.]+ pipe 0 payload 02 00 )"},
    {R"(build/host/bench sim/bench/i2c_pair.bench --at "2ms master.S3 press")", R"(^slave led D2 RB2 on )"},
    // Simulator speed: bench-images runs each image of a build in turn; here one image stands for
    // them all (the options, the table and its lines are the same).
    {"tools/bench-images                          # build/sim, the optimised images",
     R"(^blink_demo +[0-9.]+ +[0-9.]+ +[0-9.]+  time budget$)", "tools/bench-images --build {sim} blink_demo"},
    {"tools/bench-images --build build/host       # the sanitized images of the tests",
     R"(^blink_demo +[0-9.]+ +[0-9.]+ +[0-9.]+  time budget$)", "tools/bench-images --build {host} blink_demo"},
    {"tools/bench-images --markdown               # as the table below", R"(^\| `blink_demo` \| [0-9.> ]+ \|$)",
     "tools/bench-images --build {sim} --markdown blink_demo"},
    {R"(build/sim/bench --board left=radio_txrx_demo --board right=radio_txrx_demo --board listener=radio_rx_debug_demo --time 2s --at "100ms left.S1 press" --at "1s right.S2 press")",
     R"(^bench boards 3 wires 0 rounds [0-9]+ messages [0-9]+$)"},
};

// Lines of the README's code blocks that show a report, not a command.
const std::set<std::string> report_lines = {
    "sdcard CARD SDHC sectors 131072 image card.img",
    "sdcard CARD inserted 0.000000000",
    "sdcard CARD pulled 2.512000000",
    "sdcard CARD commands 57 blocks-sent 12 blocks-received 31 blocks-committed 30",
};

// The code blocks: indented four spaces after a blank line; a line ending in "\" goes on in the
// next one.
std::vector<std::vector<std::string>> code_blocks(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> blocks;
    bool blank = true, in_block = false, continued = false;
    for (std::string line; std::getline(in, line);) {
        if (line.empty()) {
            blank = true;
            in_block = false;
            continue;
        }
        const bool code = line.rfind("    ", 0) == 0 && line.size() > 4 && line[4] != ' ';
        const bool continuation = continued && line.rfind("    ", 0) == 0;
        if (in_block && continuation) {
            std::string more = line.substr(line.find_first_not_of(' '));
            blocks.back().back() += more;
        } else if (code && (blank || in_block)) {
            if (!in_block) blocks.emplace_back();
            in_block = true;
            blocks.back().push_back(line.substr(4));
        } else {
            in_block = false;
        }
        std::string& last = in_block ? blocks.back().back() : line;
        continued = in_block && !last.empty() && last.back() == '\\';
        if (continued) last = last.substr(0, last.find_last_not_of(" \\") + 1) + " ";
        blank = false;
    }
    return blocks;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

TEST(ReadmeCommands, EachRunsAndPrintsWhatTheReadmeSays) {
    unsetenv("NORVO_BACKEND");  // the README's commands name their backend themselves
    const std::string source = NORVO_SOURCE_DIR;
    const std::string host = NORVO_BUILD_DIR;
    const std::string sim = std::filesystem::exists(source + "/build/sim/images-built.txt") ? source + "/build/sim" : host;
    const std::string tmp = test::scratch_file("readme_", "");
    std::filesystem::create_directories(tmp);

    std::set<std::string> seen;
    for (const auto& block : code_blocks(source + "/README.md")) {
        for (const std::string& command : block) {
            if (report_lines.count(command)) continue;
            const auto example = std::find_if(examples.begin(), examples.end(), [&](const Example& e) { return e.command == command; });
            if (example == examples.end()) {
                ADD_FAILURE() << "a command of the README with no row in this test's table:\n  " << command;
                continue;
            }
            seen.insert(command);
            if (example->expected.empty()) continue;
            std::string line = example->runs_as.empty() ? command : example->runs_as;
            line = replaced(line, "build/host/", "{host}/");
            line = replaced(line, "build/sim/", "{sim}/");
            line = replaced(line, "build/chip/images/", "{chip}/");
            line = replaced(line, "/tmp/", "{tmp}/");
            line = replaced(replaced(replaced(replaced(line, "{host}", host), "{sim}", sim), "{chip}", NORVO_CHIP_IMAGES_DIR), "{tmp}", tmp);
            SCOPED_TRACE(line);
            const test::Outcome outcome = test::shell(line, source, 300);
            EXPECT_EQ(outcome.exit_code, 0) << outcome.output;
            regex_t expected;
            ASSERT_EQ(regcomp(&expected, example->expected.c_str(), REG_EXTENDED | REG_NOSUB), 0) << example->expected;
            std::istringstream lines(outcome.output);
            bool found = false;
            for (std::string out; !found && std::getline(lines, out);) found = regexec(&expected, out.c_str(), 0, nullptr, 0) == 0;
            regfree(&expected);
            EXPECT_TRUE(found) << "no line matches " << example->expected << " in:\n" << outcome.output.substr(0, 4000);
        }
    }
    for (const Example& e : examples)
        EXPECT_TRUE(seen.count(e.command)) << "a row for a command the README no longer has:\n  " << e.command;
    std::filesystem::remove_all(tmp);
}

}  // namespace
