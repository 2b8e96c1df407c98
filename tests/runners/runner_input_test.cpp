// What the runners and tools do with input they cannot run: each case ends with exit code 2 and a
// message that names the option or file and quotes the text, at once, never after a hang (every
// run has a time limit, and a hang shows as exit code 124).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "command.h"
#include "sim/process.h"
#include "test_file.h"

namespace {

using test::run;

// One row of a table: a command and the refusal expected of it. The label only goes into the
// failure trace, so it has to tell the rows of one table apart.
struct Case {
    std::string what;
    // The program comes first, then its arguments. No shell takes part, so "xx S1 press" reaches
    // the program as one argument, spaces included, and needs no quoting.
    std::vector<std::string> args;
    // Plain text, not a regular expression, and it may start anywhere in the output: most rows
    // leave out the program's name in front.
    std::string message;  // a part of what the command prints
};

// Runs the rows one after another. The checks are EXPECTs, so a failing row is reported under its
// label and the rest still run.
void expect_refused(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Run from the source folder, with 30 seconds in place of run's default of 120, so that a
        // hanging row costs little.
        const test::Outcome outcome = run(c.args, NORVO_SOURCE_DIR, 30);
        // Exactly 2, not just any failure: a crash gives 128 plus the signal's number, and a
        // program that isn't found gives 127.
        EXPECT_EQ(outcome.exit_code, 2) << outcome.output;
        // The code alone is not enough, as python3 also exits with 2 when it cannot open the
        // script it is given. The text shows that the intended check refused.
        EXPECT_NE(outcome.output.find(c.message), std::string::npos) << "expected: " << c.message << "\ngot: " << outcome.output;
    }
}

// The image runner on this process's backend (the chip image in place of the program on the
// chip backend): its command with `args` after it.
std::vector<std::string> image(const std::string& name, std::vector<std::string> args) {
    std::vector<std::string> command = sim::image_command(name, NORVO_BUILD_DIR "/images", NORVO_CHIP_IMAGES_DIR);
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

std::vector<std::string> bench(std::vector<std::string> args) {
    // The path goes in front because run starts the first word as the program. `args` is this
    // function's own copy, so the caller's list stays as it was.
    args.insert(args.begin(), NORVO_BUILD_DIR "/bench");
    return args;
}

// Puts the text into a scratch file and returns its path. The caller removes the file.
std::string written(const std::string& name, const std::string& text) {
    const std::string path = test::scratch_file("runner_input_" + name + "_", "");
    // The stream is a temporary that ends with this statement, so the text is flushed and the file
    // closed before another process opens it.
    std::ofstream(path) << text;
    return path;
}

TEST(RunnerInput, TheImageRunnerRefusesBadTimesScriptsAndFiles) {
    const std::string card = written("card.img", "");
    const std::string inputs = written("inputs.txt", "# inputs\n10ms S1 press\nxx S1 release\n");
    // Neighbouring rows tell similar refusals apart: "1e30s" is a number but out of range, "infs"
    // is not a time at all, and "5" lacks only its unit. The cycle count has 20 digits, more than
    // 64 bits can hold (about 1.8e19).
    expect_refused({
        {"negative time", image("io_buttons_demo", {"--time", "-1ms"}), "io_buttons_demo: --time: \"-1ms\" is negative"},
        {"time beyond range", image("io_buttons_demo", {"--time", "1e30s"}), "--time: \"1e30s\" is out of range"},
        {"cycles beyond range", image("io_buttons_demo", {"--time", "99999999999999999999cyc"}), "--time: \"99999999999999999999cyc\" is out of range"},
        {"time not a number", image("io_buttons_demo", {"--time", "abc"}), "--time: \"abc\" is not a time"},
        {"time not finite", image("io_buttons_demo", {"--time", "infs"}), "--time: \"infs\" is not a time"},
        {"time without a unit", image("io_buttons_demo", {"--time", "5"}), "--time: \"5\" has no unit"},
        {"script time not a number", image("io_buttons_demo", {"--at", "xx S1 press"}), "--at \"xx S1 press\": \"xx\" is not a time"},
        {"negative script time", image("io_buttons_demo", {"--at", "-5ms S1 press"}), "--at \"-5ms S1 press\": \"-5ms\" is negative"},
        {"script part missing", image("io_buttons_demo", {"--at", "5ms S9 press"}), "--at \"5ms S9 press\": no part S9 on this board"},
        {"script argument not a number", image("io_buttons_demo", {"--time", "10ms", "--at", "0s S1 bounce x 1ms"}),
         "script line \"0s S1 bounce x 1ms\": an argument is not a number"},
        {"script file missing", image("io_buttons_demo", {"--script", "/nonexistent/inputs.txt"}), "--script: cannot read \"/nonexistent/inputs.txt\""},
        {"script file line", image("io_buttons_demo", {"--script", inputs}), "line 3: \"xx\" is not a time"},
        {"card without a socket", image("io_buttons_demo", {"--card", card}), "--card: this board has no card socket"},
        {"picture without a panel", image("io_buttons_demo", {"--png", card + ".png"}), "--png: this board has no graphic panel"},
        {"unknown option", image("io_buttons_demo", {"--tme", "1s"}), "unknown option \"--tme\""},
        {"option without its value", image("io_buttons_demo", {"--time"}), "--time needs a value"},
        {"record not writable", image("io_buttons_demo", {"--record", "/nonexistent/report.txt"}), "--record: cannot write \"/nonexistent/report.txt\""},
    });
    // Reached even when rows have failed, since expect_refused does not stop the test.
    std::remove(card.c_str());
    std::remove(inputs.c_str());
}

TEST(RunnerInput, TheBenchRefusesBadTimesStatementsImagesAndWiring) {
    const std::string radio = NORVO_SOURCE_DIR "/sim/bench/radio.bench";
    const std::string extra_board = written("extra_board.bench", "board m spi_master_demo extra\n");
    const std::string extra_wire = written("extra_wire.bench", "board m spi_master_demo\nboard s spi_slave_demo\nwire spi1 m s extra\n");
    // Command line for two boards joined by one wire. m1 is the master end and m2 the slave end,
    // so "spi1" becomes the single argument "spi1 m1 m2".
    const auto two = [](const std::string& master, const std::string& slave, const std::string& wire, std::vector<std::string> more) {
        // The 10ms give the boards time to run: the wiring refusals speak of modules already
        // switched on, and the presses at 2ms fall inside this time.
        std::vector<std::string> args = {"--board", "m1=" + master, "--board", "m2=" + slave, "--wire", wire + " m1 m2", "--time", "10ms"};
        args.insert(args.end(), more.begin(), more.end());
        return bench(args);
    };
    // In the wiring rows the message names the board whose role does not fit its end: m2 with two
    // masters, m1 with two slaves. With two I2C masters the wording depends on who sends: a press
    // on m1 finds m2 without an own address, a press on m2 finds it acting as a master.
    expect_refused({
        {"negative time", bench({radio, "--time", "-1ms"}), "bench: --time: \"-1ms\" is negative"},
        {"time beyond range", bench({radio, "--time", "1e30s"}), "bench: --time: \"1e30s\" is out of range"},
        {"time not a number", bench({radio, "--time", "abc"}), "bench: --time: \"abc\" is not a time"},
        {"time in cycles", bench({radio, "--time", "1000cyc"}), "bench: --time: \"1000cyc\": give the bench's time in s, ms, us or ns"},
        {"script time not a number", bench({radio, "--at", "xx left.S1 press"}), "--at \"xx left.S1 press\": \"xx\" is not a time"},
        {"negative script time", bench({radio, "--at", "-1ms left.S1 press"}), "--at \"-1ms left.S1 press\": \"-1ms\" is negative"},
        {"a board's own refusal", bench({radio, "--at", "1ms left.S9 press"}), "left (radio_txrx_demo) stopped on an error of its own"},
        {"words after a board", bench({extra_board}), "line 1: \"m spi_master_demo extra\": board LABEL IMAGE, and nothing after it"},
        {"words after a wire", bench({extra_wire}), "line 3: \"spi1 m s extra\": wire KIND MASTER SLAVE, and nothing after it"},
        {"image not built", bench({"--board", "a=no_such_demo"}), "board a: no image \"no_such_demo\""},
        {"bench file missing", bench({"/nonexistent/pair.bench"}), "cannot read the bench file \"/nonexistent/pair.bench\""},
        {"record not writable", bench({radio, "--record", "/nonexistent/report.txt"}), "bench: --record: cannot write \"/nonexistent/report.txt\""},
        {"two SPI masters", two("spi_master_demo", "spi_master_demo", "spi1", {}),
         "m2 (spi_master_demo): the slave end of spi1 has its SPI1 module on as a master"},
        {"two SPI slaves", two("spi_slave_demo", "spi_slave_demo", "spi1", {}),
         "m1 (spi_slave_demo): the master end of spi1 has its SPI1 module on as a slave"},
        {"two I2C masters, the master end sends", two("i2c_master_demo", "i2c_master_demo", "i2c1", {"--at", "2ms m1.S1 press"}),
         "m2 (i2c_master_demo): the slave end of i2c1 has its I2C1 module on with no own address"},
        {"two I2C masters, the slave end sends", two("i2c_master_demo", "i2c_master_demo", "i2c1", {"--at", "2ms m2.S1 press"}),
         "m2 (i2c_master_demo): the slave end of i2c1 has its I2C1 module on as a master"},
        {"two I2C slaves", two("i2c_slave_demo", "i2c_slave_demo", "i2c1", {}),
         "m1 (i2c_slave_demo): the master end of i2c1 has its I2C1 module on as a slave"},
    });
    // Only the two written files go; radio.bench belongs to the source tree.
    std::remove(extra_board.c_str());
    std::remove(extra_wire.c_str());
}

TEST(RunnerInput, TheToolsRefuseBadOptionsAndFiles) {
    const std::string tools = NORVO_SOURCE_DIR "/tools/";
    // A file that exists and can be read but has the wrong content, so the checker gets past
    // opening it, unlike the /nonexistent rows.
    const std::string not_an_elf = NORVO_SOURCE_DIR "/README.md";
    // Where a row tests a later argument, the build folder given is the real one, so that the
    // refusal is about the time, the image name or the list. bench-images is started directly and
    // so must be executable; the .py tools go through python3.
    expect_refused({
        {"bench-images without a build", {tools + "bench-images", "--build", "/nonexistent/build"}, "--build: /nonexistent/build is no build of the images"},
        {"bench-images time", {tools + "bench-images", "--build", NORVO_BUILD_DIR, "--time", "abc"}, "argument --time: \"abc\" is not a time"},
        {"bench-images image", {tools + "bench-images", "--build", NORVO_BUILD_DIR, "no_such_demo"}, "no image no_such_demo"},
        {"image checker, missing ELF", {"python3", tools + "check_image.py", "--part", "PIC32MX220F032B", "--words", "C", "/nonexistent/a.elf", "/nonexistent/a.hex"},
         "IMAGE.elf: cannot read /nonexistent/a.elf"},
        {"image checker, not an ELF", {"python3", tools + "check_image.py", "--part", "PIC32MX220F032B", "--words", "C", not_an_elf, not_an_elf},
         "IMAGE.elf: " + not_an_elf + ": not an ELF file"},
        {"object checker, missing runtime", {"python3", tools + "check_object.py", "--part", "PIC32MX150F128D", "--words", "A", "--runtime", "/nonexistent/r.h", not_an_elf},
         "--runtime: cannot read /nonexistent/r.h"},
        {"size table, missing folder", {"python3", tools + "size_table.py", "/nonexistent/images"}, "IMAGES_DIR: /nonexistent/images is not a folder"},
        {"size table, missing list", {"python3", tools + "size_table.py", "--only", "/nonexistent/list.txt", NORVO_BUILD_DIR}, "--only: cannot read /nonexistent/list.txt"},
    });
}

}  // namespace
