// The data logger end to end on its board: what it leaves on a card image made by mkfs.fat, read
// back by fsck.fat and mtools, after start and stop, a second logging run, a reset, a card pulled
// in the middle, a failing card, a silent sensor, and a card without a FAT volume.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fat_tools.h"
#include "sim/image_run.h"
#include "test_file.h"

namespace {

using Script = std::vector<std::string>;

const std::string HEADER = "Date   Time   Acc_X   Acc_Y   Acc_Z   Gyro_X   Gyro_Y   Gyro_Z";
// The card has been started and waits for the start button by then (boot: 0.5 s, the clock's
// 1.5 s oscillator start, the sensor, the card).
constexpr double READY = 2.5;
// How long the card model takes by default to leave its idle state once ACMD41 has come.
constexpr double CARD_START_UP = 0.25;
// From a record's activity pulse to its clock read: the 2 ms pulse and the 50 ms pause.
constexpr double STAMP_AFTER_PULSE = 0.052;

Script operator+(Script a, const Script& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string at(double seconds, const std::string& action) {
    char when[32];
    std::snprintf(when, sizeof when, "%.3fs ", seconds);
    return when + action;
}

// Start pressed at `start`, stop at `stop` (0: never), each held long enough for a pass to see it.
Script session(double start, double stop = 0) {
    Script s{at(start, "START press"), at(start + 0.1, "START release")};
    if (stop > 0) s = s + Script{at(stop, "STOP press"), at(stop + 0.2, "STOP release")};
    return s;
}

// What the sensor is fed, and the six numbers a record must then show. The inputs are whole
// counts of the +-2 g and +-125 dps scales whose fourth decimal is well away from a truncation.
struct Motion {
    std::string acceleration, rate, text;
    Script feed(double when) const { return {at(when, "IMU acceleration " + acceleration), at(when, "IMU angular_rate " + rate)}; }
};
const Motion still{"0.1525 -0.97661 0.999485", "0.4375 -122.5 0", "0,152 -0,976 0,999 0,437 -122,500 0,000"};
const Motion turning{"-0.5002 0.06161 -1.95261", "87.5 -0.004375 0.030625", "-0,500 0,061 -1,952 87,500 -0,004 0,030"};
const std::string no_motion = "0,000 0,000 0,000 0,000 0,000 0,000";

struct Record {
    std::string date;
    int clock;           // seconds since midnight
    std::string values;  // the six numbers, each followed by its space but the last
};

// A log file: the header line, then records in the exact format (date, time, six numbers with a
// decimal comma and three digits, every field followed by a space, line feeds only).
struct Log {
    std::vector<Record> records;
    std::vector<std::string> faults;
};

bool digits(const std::string& text, std::size_t from, std::size_t count) {
    if (from + count > text.size()) return false;
    for (std::size_t i = from; i < from + count; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

// "DD/MM/YY HH:MM.SS " and six numbers "[-]d[dddd],ddd ", nothing else.
std::optional<Record> parse_record(const std::string& line) {
    if (line.size() < 18 || !digits(line, 0, 2) || line[2] != '/' || !digits(line, 3, 2) || line[5] != '/' ||
        !digits(line, 6, 2) || line[8] != ' ' || !digits(line, 9, 2) || line[11] != ':' || !digits(line, 12, 2) ||
        line[14] != '.' || !digits(line, 15, 2) || line[17] != ' ')
        return std::nullopt;
    std::size_t at = 18;
    for (int n = 0; n < 6; ++n) {
        if (at < line.size() && line[at] == '-') ++at;
        std::size_t integer = 0;
        while (digits(line, at + integer, 1)) ++integer;
        if (integer < 1 || integer > 5 || line.compare(at + integer, 1, ",") != 0 || !digits(line, at + integer + 1, 3) ||
            line.compare(at + integer + 4, 1, " ") != 0)
            return std::nullopt;
        at += integer + 5;
    }
    if (at != line.size()) return std::nullopt;
    return Record{line.substr(0, 8), std::stoi(line.substr(9, 2)) * 3600 + std::stoi(line.substr(12, 2)) * 60 + std::stoi(line.substr(15, 2)),
                  line.substr(18, line.size() - 19)};
}

Log parse_log(const std::string& text) {
    Log log;
    if (text.find('\r') != std::string::npos) log.faults.push_back("a carriage return in the file");
    if (text.empty() || text.back() != '\n') log.faults.push_back("the file does not end with a line feed");
    std::size_t from = 0;
    for (std::size_t line = 0; from < text.size(); ++line) {
        std::size_t end = text.find('\n', from);
        if (end == std::string::npos) end = text.size();
        const std::string content = text.substr(from, end - from);
        from = end + 1;
        if (line == 0) {
            if (content != HEADER) log.faults.push_back("header line: '" + content + "'");
        } else if (const std::optional<Record> record = parse_record(content)) {
            log.records.push_back(*record);
        } else {
            log.faults.push_back("line " + std::to_string(line + 1) + ": '" + content + "'");
        }
    }
    return log;
}

// When each record began: its 2 ms activity pulse (the card checks blink for 50 ms).
std::vector<double> record_pulses(const sim::ImageRun& run, double from = 0, double to = 1e9) {
    const std::vector<sim::LedChange> t = run.led("ACTIVITY");
    std::vector<double> pulses;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        if (t[i].lit && !t[i + 1].lit && t[i + 1].seconds - t[i].seconds < 0.005 && t[i].seconds >= from && t[i].seconds < to)
            pulses.push_back(t[i].seconds);
    return pulses;
}

// The LED's state at a moment of the run.
bool lit_at(const sim::ImageRun& run, const std::string& led, double seconds) {
    bool lit = false;
    for (const sim::LedChange& c : run.led(led))
        if (c.seconds <= seconds) lit = c.lit;
    return lit;
}

// The clock model's time when the run ended, in seconds since midnight.
int clock_at_end(const sim::ImageRun& run) {
    const auto rtc = run.lines("rtc", "RTC");
    if (rtc.empty() || rtc[0].size() < 4) return -1;
    int h = 0, m = 0, s = 0;
    std::sscanf(rtc[0][3].c_str(), "%d:%d:%d", &h, &m, &s);
    return h * 3600 + m * 60 + s;
}

std::vector<double> card_starts(const sim::ImageRun& run) {
    std::vector<double> starts;
    for (const auto& r : run.lines("card-start", "CARD")) starts.push_back(std::stod(r.at(2)));
    return starts;
}

// Every record is on the card with the time its pulse says, from the clock as the run left it.
void expect_stamps_follow_virtual_time(const sim::ImageRun& run, const Log& log, const std::vector<double>& pulses) {
    const int end = clock_at_end(run);
    ASSERT_LE(log.records.size(), pulses.size());
    for (std::size_t i = 0; i < log.records.size(); ++i) {
        const double expected = end - (run.ran_seconds - (pulses[i] + STAMP_AFTER_PULSE));
        EXPECT_LE(std::abs(log.records[i].clock - expected), 1.0) << "record " << i + 1 << " written at " << pulses[i] << " s";
    }
}

class Logger : public ::testing::Test {
protected:
    void SetUp() override {
        card_path_ = test::scratch_file("logger_", ".img");
    }
    void TearDown() override { std::remove(card_path_.c_str()); }

    void insert_card(const test::Disk& disk) const {
        std::ofstream out(card_path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(disk.bytes.data()), static_cast<std::streamsize>(disk.bytes.size()));
    }
    void insert_formatted_card() const { insert_card(test::make_disk("-F 16 -s 4", 32768)); }

    sim::ImageRun run(double seconds, const Script& script) const {
        sim::ImageRun r = sim::run_image("sd_data_logger", {.time = std::to_string(seconds) + "s", .script = script, .card = card_path_});
        EXPECT_EQ(r.ended, "time budget") << r.text;
        return r;
    }

    test::Disk card() const {
        std::ifstream in(card_path_, std::ios::binary);
        test::Disk disk;
        disk.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        return disk;
    }

    // fsck.fat -n finds nothing wrong (or only what `allowed` names), and the root's files.
    std::map<std::string, std::string> checked_files(const std::vector<std::string>& allowed = {}) const {
        const test::DiskFile file(card());
        const test::ToolRun fsck = file.fsck();
        EXPECT_EQ(test::fsck_faults(fsck.output, allowed), std::vector<std::string>{}) << fsck.output;
        return file.files();
    }

private:
    std::string card_path_;
};

std::vector<std::string> names_of(const std::map<std::string, std::string>& files) {
    std::vector<std::string> names;
    for (const auto& [name, contents] : files) names.push_back(name);
    return names;
}

// ---- A logging run from start to stop --------------------------------------------------------

struct Card {
    const char* what;
    const char* mkfs;
    uint32_t kib;
};
void PrintTo(const Card& c, std::ostream* out) { *out << c.what; }
class LoggerOnCard : public Logger, public ::testing::WithParamInterface<Card> {};

TEST_P(LoggerOnCard, WritesTheHeaderAndOneDatedRecordPerPassWithTheSensorValues) {
    insert_card(test::make_disk(GetParam().mkfs, GetParam().kib));
    const double start = READY, change = 5.5, stop = 8.5;
    const sim::ImageRun r = run(9.0, still.feed(0) + turning.feed(change) + session(start, stop));

    const auto files = checked_files();
    ASSERT_EQ(names_of(files), std::vector<std::string>{"LOG_1.TXT"});
    const Log log = parse_log(files.at("LOG_1.TXT"));
    EXPECT_EQ(log.faults, std::vector<std::string>{});

    // One record for each pass of the record loop, all of them on the card after the stop.
    const std::vector<double> pulses = record_pulses(r, start, stop + 0.3);
    ASSERT_EQ(log.records.size(), pulses.size());
    const double rate = static_cast<double>(pulses.size()) / (pulses.back() - pulses.front());
    RecordProperty("records_per_second", std::to_string(rate));
    EXPECT_GT(rate, 12.0);
    EXPECT_LT(rate, 14.0);

    for (std::size_t i = 0; i < log.records.size(); ++i) {
        SCOPED_TRACE("record " + std::to_string(i + 1) + " written at " + std::to_string(pulses[i]) + " s");
        EXPECT_EQ(log.records[i].date, "15/05/24");
        const double read_at = pulses[i] + STAMP_AFTER_PULSE;
        if (read_at < change - 0.01) {
            EXPECT_EQ(log.records[i].values, still.text);
        } else if (read_at > change + 0.05) {
            EXPECT_EQ(log.records[i].values, turning.text);
        }
    }
    expect_stamps_follow_virtual_time(r, log, pulses);
    EXPECT_EQ(log.records.front().clock / 60, 8 * 60 + 52);  // the clock set at power-up: 08:52

    // The entry's time stamp comes from the clock too: 15 May 2024, 08:52.
    const std::vector<uint8_t> entry = test::root_entry(card(), "LOG_1   TXT");
    ASSERT_EQ(entry.size(), 32u);
    EXPECT_EQ(entry[24] | entry[25] << 8, (2024 - 1980) << 9 | 5 << 5 | 15);
    EXPECT_EQ((entry[22] | entry[23] << 8) >> 5, 8 << 6 | 52);

    EXPECT_TRUE(lit_at(r, "STOPPED", 9.0));
    EXPECT_FALSE(lit_at(r, "STOPPED", stop));
    EXPECT_EQ(r.led("NO_CARD").size(), 1u) << "RC9 never lights with a good card";
}

INSTANTIATE_TEST_SUITE_P(Volumes, LoggerOnCard,
                         ::testing::Values(Card{"FAT16", "-F 16 -s 4", 32768}, Card{"FAT32", "-F 32 -s 1", 34304}),
                         [](const auto& info) { return std::string(info.param.what); });

// A FAT32 card from another host: mkfs.fat, a large file copied in with mtools, then deleted by a
// host that left FSInfo as it was, so that its free count claims 3 free clusters of 512 bytes
// where nearly all are free, and its next-free hint points behind the deleted file.
TEST_F(Logger, OnACardWithAStaleFsinfoCountEveryRecordIsReadBack) {
    test::Disk disk = test::make_disk("-F 32 -s 1", 34304);
    const test::Layout layout = test::layout_of(disk);
    const std::size_t fsinfo = std::size_t(layout.fsinfo) * 512;
    {
        test::DiskFile file(disk);
        file.put("Notes from another host.txt", test::sample_text(3000, 7));
        const test::Disk notes = file.read();
        file.put("FILLER.BIN", std::string((test::count_free_clusters(notes, layout) - 3) * 512u, 'x'));
        const test::Disk full = file.read();
        const std::vector<uint8_t> full_fsinfo(full.bytes.begin() + long(fsinfo), full.bytes.begin() + long(fsinfo + 512));
        file.change("mdel", "::FILLER.BIN");
        disk = file.read();
        std::copy(full_fsinfo.begin(), full_fsinfo.end(), disk.bytes.begin() + long(fsinfo));
    }
    ASSERT_EQ(disk.bytes[fsinfo + 488] | disk.bytes[fsinfo + 489] << 8 | disk.bytes[fsinfo + 490] << 16, 3);
    ASSERT_GT(test::count_free_clusters(disk, layout), 60000u);
    insert_card(disk);
    const double start = READY, stop = READY + 5.0;
    const sim::ImageRun r = run(stop + 0.5, still.feed(0) + session(start, stop));

    const auto files = checked_files();
    ASSERT_EQ(names_of(files), (std::vector<std::string>{"LOG_1.TXT", "Notes from another host.txt"}));
    EXPECT_EQ(files.at("Notes from another host.txt"), test::sample_text(3000, 7));
    const Log log = parse_log(files.at("LOG_1.TXT"));
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    const std::vector<double> pulses = record_pulses(r, start, stop + 0.3);
    EXPECT_GT(files.at("LOG_1.TXT").size(), 3 * 512u * 2) << "the session needs more clusters than FSInfo claims";
    ASSERT_EQ(log.records.size(), pulses.size()) << "records lost";
    for (std::size_t i = 0; i < log.records.size(); ++i) EXPECT_EQ(log.records[i].values, still.text) << "record " << i + 1;
    expect_stamps_follow_virtual_time(r, log, pulses);
    RecordProperty("records_read_back", std::to_string(log.records.size()));
    EXPECT_TRUE(lit_at(r, "STOPPED", stop + 0.5));
    EXPECT_EQ(r.led("NO_CARD").size(), 1u) << "RC9 never lights";
}

// A card that needs 600 ms to leave its idle state (the SD standard allows 1 s) is started, by
// the program's card check and by each mount.
TEST_F(Logger, ACardThatNeeds600MsToStartIsStartedAndLogged) {
    insert_formatted_card();
    const double start = READY + 1.0, stop = start + 3.0;
    const sim::ImageRun r = run(stop + 0.5, Script{"0s CARD start-up 600ms"} + still.feed(0) + session(start, stop));

    const std::vector<double> starts = card_starts(r);
    ASSERT_EQ(starts.size(), 2u) << "one start at the card check and one at the mount, no retries";
    const std::vector<double> pulses = record_pulses(r, start, stop + 0.3);
    ASSERT_FALSE(pulses.empty()) << "the card never started";
    // The mount's start: the card's 600 ms, after CMD0, before the first record.
    EXPECT_GT(pulses.front() - starts[1], 0.6);
    EXPECT_LT(pulses.front() - starts[1], 0.75);
    RecordProperty("mount_to_first_record_s", std::to_string(pulses.front() - start));
    const Log log = parse_log(checked_files().at("LOG_1.TXT"));
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    EXPECT_EQ(log.records.size(), pulses.size());
    EXPECT_EQ(r.led("NO_CARD").size(), 1u) << "RC9 never lights";
}

// ---- Several runs ------------------------------------------------------------------------------

TEST_F(Logger, StartAgainAfterStopWritesTheNextFile) {
    insert_formatted_card();
    run(7.5, session(READY, 4.5) + session(5.0, 7.0));
    const auto files = checked_files();
    ASSERT_EQ(names_of(files), (std::vector<std::string>{"LOG_1.TXT", "LOG_2.TXT"}));
    for (const auto& [name, text] : files) {
        const Log log = parse_log(text);
        EXPECT_EQ(log.faults, std::vector<std::string>{}) << name;
        EXPECT_GE(log.records.size(), 20u) << name;
    }
}

TEST_F(Logger, AfterAResetTheNextFileGetsTheNextFreeNumberAndEarlierLogsStayIntact) {
    insert_formatted_card();
    run(7.5, session(READY, 4.5) + session(5.0, 7.0));
    const auto before = checked_files();
    ASSERT_EQ(names_of(before), (std::vector<std::string>{"LOG_1.TXT", "LOG_2.TXT"}));

    // A new process: the program starts from reset, with its file counter at 0 again.
    run(5.0, session(READY, 4.5));
    const auto after = checked_files();
    ASSERT_EQ(names_of(after), (std::vector<std::string>{"LOG_1.TXT", "LOG_2.TXT", "LOG_3.TXT"}));
    EXPECT_EQ(after.at("LOG_1.TXT"), before.at("LOG_1.TXT"));
    EXPECT_EQ(after.at("LOG_2.TXT"), before.at("LOG_2.TXT"));
    EXPECT_EQ(parse_log(after.at("LOG_3.TXT")).faults, std::vector<std::string>{});
}

// ---- A card pulled in the middle of a run -----------------------------------------------------

struct Pull {
    const char* what;
    Script faults;
};
void PrintTo(const Pull& p, std::ostream* out) { *out << p.what; }
class LoggerPulled : public Logger, public ::testing::WithParamInterface<Pull> {};

TEST_P(LoggerPulled, KeepsTheRecordsOfAllButTheLastSecond) {
    insert_formatted_card();
    const double pull = 6.03, insert = 7.0;
    const sim::ImageRun r = run(7.5, GetParam().faults + session(READY) + Script{at(pull, "CARD pull"), at(insert, "CARD insert")});

    // Data, FAT and entry were synced in that order, so at worst clusters are lost: nothing is
    // cross-linked and no entry claims more than its chain holds.
    const auto files = checked_files({"Free cluster summary wrong", "Reclaimed", "reclaim"});
    ASSERT_EQ(names_of(files), std::vector<std::string>{"LOG_1.TXT"});
    const Log log = parse_log(files.at("LOG_1.TXT"));
    EXPECT_EQ(log.faults, std::vector<std::string>{});

    const std::vector<double> written = record_pulses(r, READY, pull);
    const std::size_t older = record_pulses(r, READY, pull - 1.0 - 0.08).size();  // a second, and the record in progress
    EXPECT_GE(log.records.size(), older) << "records lost beyond the last second";
    EXPECT_LE(log.records.size(), written.size());
    if (std::string(GetParam().what) == "clock running") expect_stamps_follow_virtual_time(r, log, written);

    // RC9 lit from the pull, RC8 dark; the card put back in is started and RC9 goes dark again.
    EXPECT_TRUE(lit_at(r, "NO_CARD", pull + 0.2));
    EXPECT_FALSE(lit_at(r, "STOPPED", pull + 0.2));
    EXPECT_FALSE(lit_at(r, "NO_CARD", 7.5));
    const std::vector<double> starts = card_starts(r);
    ASSERT_FALSE(starts.empty());
    EXPECT_GT(starts.back(), insert);
}

INSTANTIATE_TEST_SUITE_P(Clocks, LoggerPulled,
                         ::testing::Values(Pull{"clock running", {}},
                                           // Every clock read fails: the records carry 00:00.00 and
                                           // the file is synced by record count instead.
                                           Pull{"clock silent", {"0s I2C2 absent 0x6F"}}),
                         [](const auto& info) { return std::string(info.param.what) == "clock running" ? "ClockRunning" : "ClockSilent"; });

// ---- Failures ----------------------------------------------------------------------------------

// The card refuses every block written from `fail` on (data response: write error), until the
// fault is cleared; it is then pulled, put back and a second run is started.
struct Failure {
    const char* what;
    bool stop;  // stop is pressed right after the fault, so that f_close meets it first
};
void PrintTo(const Failure& f, std::ostream* out) { *out << f.what; }
class LoggerFailing : public Logger, public ::testing::WithParamInterface<Failure> {};

TEST_P(LoggerFailing, StopsTheRunWithRc9LitUntilTheCardIsChanged) {
    // A reference run gives the records' times: the fault comes with the record after a sync
    // (the first of a new second), so that the next sync is nearly a second away.
    insert_formatted_card();
    const sim::ImageRun reference = run(5.0, session(READY));
    const Log log = parse_log(checked_files().at("LOG_1.TXT"));
    const std::vector<double> pulses = record_pulses(reference, READY);
    std::size_t synced = 1;
    while (synced + 1 < log.records.size() && (log.records[synced].clock == log.records[synced - 1].clock || pulses[synced] < 3.5))
        ++synced;
    ASSERT_LT(synced + 1, log.records.size());
    const double fail = pulses[synced + 1], clear = fail + 1.5, pull = fail + 1.7, insert = fail + 2.0;

    insert_formatted_card();
    Script script = session(READY) + Script{at(fail, "CARD fault write-response 0D"), at(clear, "CARD fault clear")} +
                    session(fail + 1.2) + Script{at(pull, "CARD pull"), at(insert, "CARD insert")} + session(insert + 0.5, insert + 2.5);
    if (GetParam().stop) script.push_back(at(fail + 0.01, "STOP press")), script.push_back(at(fail + 0.2, "STOP release"));
    const sim::ImageRun r = run(insert + 3.0, script);

    // Logging stops at the sync or the close that failed: RC9 lights, RC8 stays dark, and both
    // stay so while the card is in; the start button is not taken.
    const std::vector<double> records = record_pulses(r, READY, pull);
    ASSERT_FALSE(records.empty());
    EXPECT_LT(records.back(), fail + (GetParam().stop ? 0.1 : 1.1));
    EXPECT_TRUE(lit_at(r, "NO_CARD", records.back() + 0.1));
    EXPECT_TRUE(lit_at(r, "NO_CARD", pull - 0.01));
    EXPECT_FALSE(lit_at(r, "STOPPED", pull - 0.01));
    for (double s : card_starts(r)) EXPECT_TRUE(s < fail || s > insert) << "card started at " << s << " s";

    // A card put in again is started, and the next run writes the next file.
    EXPECT_FALSE(lit_at(r, "NO_CARD", insert + 0.4 + CARD_START_UP));
    const auto files = checked_files({"Free cluster summary wrong", "Reclaimed", "reclaim"});
    ASSERT_EQ(names_of(files), (std::vector<std::string>{"LOG_1.TXT", "LOG_2.TXT"}));
    EXPECT_EQ(parse_log(files.at("LOG_1.TXT")).faults, std::vector<std::string>{});
    EXPECT_EQ(parse_log(files.at("LOG_2.TXT")).faults, std::vector<std::string>{});
    EXPECT_TRUE(lit_at(r, "STOPPED", insert + 3.0));
}

INSTANTIATE_TEST_SUITE_P(Where, LoggerFailing,
                         ::testing::Values(Failure{"AtTheSync", false}, Failure{"AtTheCloseOfTheStopButton", true}),
                         [](const auto& info) { return std::string(info.param.what); });

// Start pressed at several phases of the clock's second: on this card a start from 3.34 s to
// 3.40 s puts the write that does not fit in a record that syncs (the first of its second), a
// start at 2.5 s in one that does not. A sync or a close after that write would leave the
// record cut short on the card.
class LoggerFullCard : public Logger, public ::testing::WithParamInterface<double> {};

TEST_P(LoggerFullCard, StopsTheRunWithRc9LitAndKeepsWholeRecordsOnly) {
    // A card with three free clusters of 512 bytes left: about two seconds of records.
    test::Disk disk = test::make_disk("-F 12 -s 1", 2048);
    const test::Layout layout = test::layout_of(disk);
    {
        test::DiskFile file(disk);
        file.put("FILLER.BIN", std::string((test::count_free_clusters(disk, layout) - 3) * 512u, 'x'));
        disk = file.read();
    }
    insert_card(disk);
    const double start = GetParam();
    const sim::ImageRun r = run(start + 4.5, session(start));

    // The file is as its last sync left it, as after a pull: the clusters taken for the records
    // since then may be left on its chain for fsck to cut off.
    const auto files = checked_files({"cluster chain length is > ", "Truncating file to "});
    ASSERT_EQ(names_of(files), (std::vector<std::string>{"FILLER.BIN", "LOG_1.TXT"}));
    const std::string& text = files.at("LOG_1.TXT");
    EXPECT_LE(text.size(), 3 * 512u);
    // Whole records to the last line: no record cut where the card ran out.
    const Log log = parse_log(text);
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    EXPECT_GE(log.records.size(), 8u);
    RecordProperty("records_kept", std::to_string(log.records.size()));

    // Logging stops at the write that did not fit, with RC9 lit, and stays stopped.
    const std::vector<double> pulses = record_pulses(r);
    ASSERT_FALSE(pulses.empty());
    EXPECT_LT(pulses.back(), start + 3.5) << "logging goes on on a full card";
    const std::vector<sim::LedChange> no_card = r.led("NO_CARD");
    ASSERT_EQ(no_card.size(), 2u);
    EXPECT_GT(no_card[1].seconds, pulses.back());
    EXPECT_LT(no_card[1].seconds, pulses.back() + 0.2);
}

INSTANTIATE_TEST_SUITE_P(StartedAt, LoggerFullCard, ::testing::Values(READY, 3.34, 3.37, 3.4),
                         [](const auto& info) { return "Start" + std::to_string(static_cast<int>(std::lround(info.param * 1000))) + "ms"; });

// The card refuses every write when start is pressed, so no file can be created: the run stops
// at the first name with RC9 lit, and uses up no file numbers. Fixed, pulled and put back, the
// card gets Log_1.txt.
TEST_F(Logger, AFileThatCannotBeCreatedIsACardFailureAndTheNextCardStartsAtLog1) {
    insert_formatted_card();
    const double fail = READY - 0.5, start = READY, clear = READY + 1.5, pull = clear + 0.1, insert = pull + 0.3;
    const sim::ImageRun r = run(insert + 3.0, Script{at(fail, "CARD fault write-response 0D"), at(clear, "CARD fault clear"),
                                                     at(pull, "CARD pull"), at(insert, "CARD insert")} +
                                                  session(start) + session(insert + 0.5 + CARD_START_UP, insert + 2.5));
    EXPECT_TRUE(lit_at(r, "NO_CARD", start + 0.5 + CARD_START_UP));
    EXPECT_TRUE(lit_at(r, "NO_CARD", pull - 0.01));
    EXPECT_TRUE(record_pulses(r, READY, pull).empty());
    const auto files = checked_files();
    ASSERT_EQ(names_of(files), std::vector<std::string>{"LOG_1.TXT"});
    EXPECT_EQ(parse_log(files.at("LOG_1.TXT")).faults, std::vector<std::string>{});
    EXPECT_TRUE(lit_at(r, "STOPPED", insert + 3.0));
}

TEST_F(Logger, ASilentSensorDelaysEachRecordByItsBoundedWaitWhichStopOrAPulledCardEnds) {
    insert_formatted_card();
    const double silent = 4.0;
    const Script script = still.feed(0) + session(READY) + Script{at(silent, "I2C1 absent 0x6A")};
    const sim::ImageRun r = run(6.0, script);

    const Log log = parse_log(checked_files().at("LOG_1.TXT"));
    EXPECT_EQ(log.faults, std::vector<std::string>{});
    const std::vector<double> pulses = record_pulses(r, READY);
    // While the sensor is silent each record waits its 100 ms for data ready and is written with
    // what the failed reads gave; the file is synced as before.
    std::size_t silent_records = 0;
    for (std::size_t i = 0; i < log.records.size(); ++i) {
        if (pulses[i] < silent - 0.1) {
            EXPECT_EQ(log.records[i].values, still.text) << "record " << i + 1;
        } else if (pulses[i] > silent + 0.01) {
            EXPECT_EQ(log.records[i].values, no_motion) << "record " << i + 1;
            ++silent_records;
            EXPECT_NEAR(pulses[i] - pulses[i - 1], 0.18, 0.03) << "record " << i + 1;
        }
    }
    EXPECT_GE(silent_records, 5u);
    EXPECT_GE(pulses.size(), log.records.size());
    EXPECT_LE(pulses.size(), log.records.size() + 14);

    // The same run, with the stop button pressed or the card pulled in the middle of a record's
    // wait (its pulse, the 50 ms pause, then the wait): the wait ends at its next step, and the
    // run ends at once, with RC8 or RC9 lit.
    const double when = pulses.at(pulses.size() - 3) + STAMP_AFTER_PULSE + 0.04;
    for (const auto& [action, led] : {std::pair{"STOP press", "STOPPED"}, std::pair{"CARD pull", "NO_CARD"}}) {
        insert_formatted_card();
        const sim::ImageRun ended = run(6.0, script + Script{at(when, action)});
        const std::vector<sim::LedChange> changes = ended.led(led);
        ASSERT_EQ(changes.size(), 2u) << action << "\n" << ended.text;
        EXPECT_GT(changes[1].seconds, when) << action;
        EXPECT_LT(changes[1].seconds, when + 0.035) << action;
    }
}

TEST_F(Logger, ACardWithoutAFatVolumeIsMountedAgainOnEveryPassWhileStartIsHeld) {
    insert_card(test::Disk{std::vector<uint8_t>(16u << 20, 0), 0, "no volume"});
    const double press = READY, release = READY + 4.0;
    const sim::ImageRun r = run(release + 1.0, {at(press, "START press"), at(release, "START release")});

    // One start when the card is found, then one per mount: each try powers the link on (100 ms),
    // starts the card (its start-up time), finds no volume and waits 100 ms before the next pass.
    const std::vector<double> starts = card_starts(r);
    ASSERT_GE(starts.size(), 2u);
    EXPECT_LT(starts[0], press);
    std::size_t tries = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        EXPECT_GT(starts[i], press);
        EXPECT_LT(starts[i], release + 0.15);  // a pass that read the button before the release
        if (i > 1) {
            EXPECT_GT(starts[i] - starts[i - 1], 0.2 + CARD_START_UP) << "try " << i;
            EXPECT_LT(starts[i] - starts[i - 1], 0.3 + CARD_START_UP) << "try " << i;
        }
        ++tries;
    }
    EXPECT_GE(tries, 7u);
    EXPECT_EQ(r.led("NO_CARD").size(), 1u) << "a card is in: RC9 stays dark";
    EXPECT_TRUE(record_pulses(r).empty());
}

}  // namespace
