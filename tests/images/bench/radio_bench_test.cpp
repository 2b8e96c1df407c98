// The radio examples on a bench of three boards sharing one air: two radio_txrx_demo boards
// ("left", "right") and a listening radio_rx_debug_demo ("listener"), all real images.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "image_screen.h"
#include "sim/bench_run.h"

namespace {

// The boards' own start-up (the radio's power-on reset, the set-up) is over by then; the scripts
// below count from it.
constexpr int settled_ms = 150;
std::string at(int ms, const std::string& action) { return std::to_string(settled_ms + ms) + "ms " + action; }
double since(double seconds) { return seconds - settled_ms / 1000.0; }

sim::BenchRun three_boards(int ms, std::vector<std::string> script) {
    return sim::run_bench({.boards = {{"left", "radio_txrx_demo"}, {"right", "radio_txrx_demo"}, {"listener", "radio_rx_debug_demo"}},
                           .wires = {},
                           .time = std::to_string(settled_ms + ms) + "ms",
                           .script = std::move(script)});
}

// When an LED went on after the start-up, counted from it.
std::vector<double> lit_after_start(const sim::ImageRun& run, const std::string& led) {
    std::vector<double> on;
    for (const auto& c : run.led(led))
        if (c.lit && since(c.seconds) > 0) on.push_back(since(c.seconds));
    return on;
}

std::string packet_line(int command) {
    std::string line = "Received data :  0x0" + std::to_string(command);
    for (int i = 1; i < 20; ++i) line += " 0x00";
    return line + "\n";
}

std::size_t received(const sim::ImageRun& run) {
    std::size_t n = 0;
    for (const auto& r : run.lines("nrf24l01", "RADIO"))
        if (r.size() > 2 && r[2] == "received") ++n;
    return n;
}

// Each send blinks the sender's RC9 for 5 ms: the on times and lengths.
std::vector<double> blinks(const sim::ImageRun& run) {
    std::vector<double> lengths;
    const auto rc9 = run.led("RC9");
    for (std::size_t i = 1; i + 1 < rc9.size(); ++i)
        if (rc9[i].lit && since(rc9[i].seconds) > 0) lengths.push_back(rc9[i + 1].seconds - rc9[i].seconds);
    return lengths;
}

const std::vector<std::string> rb7_then_rb4 = {at(20, "left.S1 press"), at(35, "left.S1 release"),
                                               at(60, "left.S2 press"), at(75, "left.S2 release")};

TEST(RadioBench, Rb7LightsRc9AndRb4LightsRc8OnTheOtherBoardsAndTheListenerPrintsThePackets) {
    const sim::BenchRun run = three_boards(110, rb7_then_rb4);
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const sim::ImageRun& left = run.board("left");
    const sim::ImageRun& right = run.board("right");
    const sim::ImageRun& listener = run.board("listener");
    for (const sim::ImageRun* r : {&left, &right, &listener}) ASSERT_EQ(r->ended, "time budget") << run.text;

    // Each press is confirmed 10 ms after the pass sees it, so the packets fly after 30 and 70 ms.
    for (const sim::ImageRun* r : {&right, &listener}) {
        const auto rc9 = lit_after_start(*r, "RC9"), rc8 = lit_after_start(*r, "RC8");
        ASSERT_EQ(rc9.size(), 1u) << r->text;
        EXPECT_GT(rc9[0], 0.030);
        EXPECT_LT(rc9[0], 0.045);
        ASSERT_EQ(rc8.size(), 1u) << r->text;
        EXPECT_GT(rc8[0], 0.070);
        EXPECT_LT(rc8[0], 0.085);
        EXPECT_EQ(received(*r), 2u);
    }
    const std::string text = test::terminal_text(listener);
    EXPECT_NE(text.find(packet_line(1)), std::string::npos) << text;
    EXPECT_NE(text.find(packet_line(2)), std::string::npos) << text;

    // The sender blinks its own RC9 for 5 ms per packet, whichever button; its RC8 stays dark.
    const auto lengths = blinks(left);
    ASSERT_EQ(lengths.size(), 2u) << left.text;
    for (double l : lengths) EXPECT_NEAR(l, 0.005, 0.0001);
    EXPECT_TRUE(lit_after_start(left, "RC8").empty());
    EXPECT_EQ(received(left), 0u);
}

// The radio's counters: "nrf24l01 RADIO counts frames-sent <n> received <n> ... ack-collisions <n>".
std::map<std::string, int> radio_counts(const sim::ImageRun& run) {
    std::map<std::string, int> counts;
    for (const auto& r : run.lines("nrf24l01", "RADIO"))
        if (r.size() > 2 && r[2] == "counts")
            for (std::size_t i = 3; i + 1 < r.size(); i += 2) counts[r[i]] = std::stoi(r[i + 1]);
    return counts;
}

// A receiver's acknowledge comes back over the air to the sender: one frame per packet. With two
// receivers on the address (the other transceiver and the listener) both acknowledge at the same
// moment and collide: the sender hears none and retransmits until the driver flushes the packet,
// while each receiver keeps the packet once.
TEST(RadioBench, TwoReceiversOnOneAddressAcknowledgeInACollision) {
    struct Case {
        std::vector<std::pair<std::string, std::string>> boards;
        bool collide;
    };
    const std::vector<Case> cases = {
        {{{"left", "radio_txrx_demo"}, {"right", "radio_txrx_demo"}}, false},
        {{{"left", "radio_txrx_demo"}, {"right", "radio_txrx_demo"}, {"listener", "radio_rx_debug_demo"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boards.size()) + " boards");
        const sim::BenchRun run = sim::run_bench({.boards = c.boards, .wires = {}, .time = std::to_string(settled_ms + 110) + "ms",
                                                  .script = rb7_then_rb4});
        ASSERT_EQ(run.exit_code, 0) << run.text;
        auto sent = radio_counts(run.board("left"));
        ASSERT_TRUE(sent.contains("ack-collisions")) << run.board("left").text;
        if (c.collide) {
            EXPECT_GT(sent["frames-sent"], 4) << "retransmitted";
            EXPECT_EQ(sent["ack-collisions"], sent["frames-sent"] - sent["cancelled"]) << "no frame acknowledged";
        } else {
            EXPECT_EQ(sent["frames-sent"], 2) << "one frame per packet";
            EXPECT_EQ(sent["ack-collisions"], 0);
        }
        for (std::size_t i = 1; i < c.boards.size(); ++i) {
            auto heard = radio_counts(run.board(c.boards[i].first));
            EXPECT_EQ(heard["received"], 2) << c.boards[i].first;
            EXPECT_EQ(heard["duplicates"] > 0, c.collide) << c.boards[i].first;
        }
    }
}

TEST(RadioBench, APressShorterThanTheRecheckSendsNothing) {
    const sim::BenchRun run = three_boards(60, {at(20, "left.S1 press"), at(25, "left.S1 release"),
                                                at(40, "left.S2 press"), at(44, "left.S2 release")});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    for (const char* label : {"right", "listener"}) {
        EXPECT_EQ(received(run.board(label)), 0u) << label;
        EXPECT_TRUE(lit_after_start(run.board(label), "RC9").empty()) << label;
        EXPECT_TRUE(lit_after_start(run.board(label), "RC8").empty()) << label;
    }
    EXPECT_TRUE(blinks(run.board("left")).empty());
}

// Losing a packet loses every retransmission of it: nothing changes at the other end, while the
// sender blinks as always. The next packet goes through.
TEST(RadioBench, ALostPacketChangesNothingAtTheOtherEnd) {
    const sim::BenchRun run = three_boards(110, {at(10, "left.BENCH lose 1"), at(20, "left.S1 press"),
                                                 at(35, "left.S1 release"), at(60, "left.S2 press"),
                                                 at(75, "left.S2 release")});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const auto lost = run.board("left").lines("bench", "BENCH").at(0);  // bench BENCH rounds <n> sent <n> received <n> lost <n>
    EXPECT_GE(std::stoi(lost.at(9)), 2) << "the first attempt and its retransmissions";
    EXPECT_EQ(blinks(run.board("left")).size(), 2u);
    for (const char* label : {"right", "listener"}) {
        EXPECT_TRUE(lit_after_start(run.board(label), "RC9").empty()) << label;
        EXPECT_EQ(lit_after_start(run.board(label), "RC8").size(), 1u) << label;
        EXPECT_EQ(received(run.board(label)), 1u) << label;
    }
    EXPECT_EQ(test::terminal_text(run.board("listener")).find(packet_line(1)), std::string::npos);
}

TEST(RadioBench, BothTransceiversLightEachOther) {
    const sim::BenchRun run = three_boards(70, {at(20, "right.S1 press"), at(35, "right.S1 release")});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    EXPECT_EQ(lit_after_start(run.board("left"), "RC9").size(), 1u) << run.text;
    EXPECT_EQ(lit_after_start(run.board("listener"), "RC9").size(), 1u);
    EXPECT_EQ(blinks(run.board("right")).size(), 1u);
}

// sim/bench/radio.bench as it stands: left's S1 (RB7) and then right's S2 (RB4), each packet
// reaching the other transceiver and the listener.
TEST(RadioBench, TheBenchFileShowsAPacketFromEachTransceiverReachingTheOthers) {
    const sim::BenchRun run = sim::run_bench({.file = NORVO_SOURCE_DIR "/sim/bench/radio.bench", .boards = {}, .wires = {}, .time = "", .script = {}});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    // The presses at 170 and 220 ms are confirmed 10 ms after a pass sees them; right's RC9 later
    // blinks for its own send as well.
    const auto right_rc9 = lit_after_start(run.board("right"), "RC9"), left_rc8 = lit_after_start(run.board("left"), "RC8");
    ASSERT_FALSE(right_rc9.empty()) << run.text;
    EXPECT_GT(right_rc9[0], 0.030);
    EXPECT_LT(right_rc9[0], 0.045);
    ASSERT_EQ(left_rc8.size(), 1u) << run.text;
    EXPECT_GT(left_rc8[0], 0.080);
    EXPECT_LT(left_rc8[0], 0.095);
    EXPECT_EQ(received(run.board("left")), 1u);
    EXPECT_EQ(received(run.board("right")), 1u);
    const sim::ImageRun& listener = run.board("listener");
    EXPECT_EQ(lit_after_start(listener, "RC9").size(), 1u);
    EXPECT_EQ(lit_after_start(listener, "RC8").size(), 1u);
    const std::string text = test::terminal_text(listener);
    EXPECT_NE(text.find(packet_line(1)), std::string::npos) << text;
    EXPECT_NE(text.find(packet_line(2)), std::string::npos) << text;
}

// The lock-step does not depend on how the host schedules the boards' processes.
TEST(RadioBench, ARunGivesTheSameResultEveryTime) {
    const sim::BenchRun first = three_boards(110, rb7_then_rb4);
    const sim::BenchRun second = three_boards(110, rb7_then_rb4);
    EXPECT_EQ(first.text, second.text);
}

}  // namespace
