// The radio examples on their boards, each against the scripted peer on the air: the receiver's
// UART text and LEDs for packets and for silence, and the transceiver's packets per button press,
// its blink and the LEDs lit by packets from the peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "image_screen.h"

namespace {

const std::string head = "Received data : ";
std::string idle_line() {
    std::string line = head;
    for (int i = 0; i < 20; ++i) line += " 0x00";
    return line;
}

// "air AIR heard ..." or "air AIR sent ..." records.
std::vector<std::vector<std::string>> air(const sim::ImageRun& run, const std::string& what) {
    std::vector<std::vector<std::string>> out;
    for (const auto& r : run.lines("air", "AIR"))
        if (r.size() > 2 && r[2] == what) out.push_back(r);
    return out;
}

// The payload bytes of an air record, after the word "payload".
std::string payload_of(const std::vector<std::string>& record) {
    std::string text;
    bool on = false;
    for (const std::string& f : record) {
        if (on) text += (text.empty() ? "" : " ") + f;
        if (f == "payload") on = true;
    }
    return text;
}

std::string field(const std::vector<std::string>& record, const std::string& name) {
    for (std::size_t i = 0; i + 1 < record.size(); ++i)
        if (record[i] == name) return record[i + 1];
    return "";
}

// The radio takes no command in its 100 ms power-on reset: both images wait it out (at the delay
// clock their board really runs at) before the first command, and only then listen; a packet
// sent meanwhile finds nobody.
TEST(RadioImages, WaitOutThePowerOnResetAndThenListen) {
    for (const char* image : {"radio_rx_debug_demo", "radio_txrx_demo"}) {
        const sim::ImageRun run = sim::run_image(
            image, {.time = "130ms", .script = {"50ms AIR send 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"}});
        ASSERT_EQ(run.ended, "time budget") << run.text;
        std::vector<std::string> start_up;
        for (const auto& r : run.lines("nrf24l01", "RADIO"))
            if (r.size() > 2 && r[2] == "start-up") start_up = r;
        ASSERT_FALSE(start_up.empty()) << run.text;
        EXPECT_EQ(field(start_up, "commands-ignored"), "0") << image;
        EXPECT_GE(std::stod(field(start_up, "first-command")), 0.100) << image;
        EXPECT_LT(std::stod(field(start_up, "first-command")), 0.104) << image;
        EXPECT_LT(std::stod(field(start_up, "first-rx")), 0.112) << image;
        const auto sent = air(run, "sent");
        ASSERT_EQ(sent.size(), 1u) << image;
        EXPECT_EQ(field(sent[0], "ack"), "no") << image;
    }
}

TEST(RadioRxDebugDemo, PrintsIdleLinesBackToBackWhileNothingArrives) {
    const sim::ImageRun run = sim::run_image("radio_rx_debug_demo", {.time = "180ms", .script = {}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const std::string text = test::terminal_text(run);
    const std::string boot = "Booting...\n";
    ASSERT_EQ(text.substr(0, boot.size()), boot);
    const std::string rest = text.substr(boot.size());
    ASSERT_GE(rest.size(), 5 * idle_line().size());
    for (std::size_t i = 0; i < rest.size(); ++i)
        ASSERT_EQ(rest[i], idle_line()[i % idle_line().size()]) << "at byte " << i;
    // The radio listens with the examples' settings.
    const auto state = run.lines("nrf24l01", "RADIO");
    ASSERT_FALSE(state.empty());
    EXPECT_EQ(field(state[0], "mode"), "rx");
    EXPECT_EQ(field(state[0], "setup-aw"), "01");
    EXPECT_EQ(field(state[0], "config"), "0B");
    EXPECT_EQ(field(state[0], "rf-ch"), "10");
    EXPECT_EQ(field(state[0], "rf-setup"), "07");
    EXPECT_EQ(field(state[0], "rx-pw-p0"), "20");
    EXPECT_EQ(field(state[0], "en-rxaddr"), "03");
    EXPECT_EQ(field(state[1], "rx-addr-p0"), "0102030405");
    EXPECT_EQ(field(state[1], "tx-addr"), "0102030405");
    EXPECT_TRUE(air(run, "heard").empty()) << "the receiver never transmits";
}

TEST(RadioRxDebugDemo, PrintsEachPacketAsHexFieldsAndLightsTheLedOfItsCommand) {
    const sim::ImageRun run = sim::run_image(
        "radio_rx_debug_demo",
        {.time = "200ms",
         .script = {"130ms AIR send 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 AB CD EF FF",
                    "160ms AIR send 02 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 5A"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const auto sent = air(run, "sent");
    ASSERT_EQ(sent.size(), 2u) << run.text;
    for (const auto& s : sent) EXPECT_EQ(field(s, "ack"), "yes");

    const std::string text = test::terminal_text(run);
    const std::string first = head +
                              " 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 0x09 0x0A 0x0B 0x0C 0x0D 0x0E 0x0F 0x10 0xAB "
                              "0xCD 0xEF 0xFF\n";
    const std::size_t at = text.find(first);
    ASSERT_NE(at, std::string::npos) << text;
    // Directly after an idle line, on the same line; then idle text again.
    EXPECT_EQ(text.substr(at - idle_line().size(), idle_line().size()), idle_line());
    EXPECT_EQ(text.substr(at + first.size(), idle_line().size()), idle_line());
    EXPECT_NE(text.find(head + " 0x02 0x00"), std::string::npos);
    EXPECT_NE(text.find(" 0x00 0x5A\n"), std::string::npos);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3) << "boot line and two packets";

    // RC9 lights for the 01 packet until the next idle poll; RC8 for the 02 packet.
    const auto rc9 = run.led("RC9"), rc8 = run.led("RC8");
    ASSERT_EQ(rc9.size(), 5u) << run.text;  // reset, start-up light on, off, packet on, off
    EXPECT_TRUE(rc9[3].lit);
    EXPECT_GT(rc9[3].seconds, 0.130);
    EXPECT_LT(rc9[3].seconds, 0.130 + 0.012);  // within one idle line of the packet
    const double line_time = (first.size() * 10) / 111111.0;
    EXPECT_NEAR(rc9[4].seconds - rc9[3].seconds, line_time, 0.5e-3);
    ASSERT_EQ(rc8.size(), 3u) << run.text;
    EXPECT_TRUE(rc8[1].lit);
    EXPECT_GT(rc8[1].seconds, 0.160);
}

TEST(RadioTxrxDemo, ButtonsSendCommandPacketsAndBlinkRc9) {
    const sim::ImageRun run = sim::run_image(
        "radio_txrx_demo", {.time = "220ms", .script = {"120ms S1 press", "135ms S1 release", "160ms S2 press", "175ms S2 release"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const auto heard = air(run, "heard");
    ASSERT_EQ(heard.size(), 2u) << run.text;
    const std::string zeros = " 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    EXPECT_EQ(payload_of(heard[0]), "01" + zeros);
    EXPECT_EQ(payload_of(heard[1]), "02" + zeros);
    for (const auto& h : heard) {
        EXPECT_EQ(field(h, "ack"), "yes");
        EXPECT_EQ(field(h, "ch"), "10");
        EXPECT_EQ(field(h, "addr"), "010203");
        EXPECT_EQ(field(h, "rate"), "1000");
        EXPECT_EQ(field(h, "crc"), "1");
    }
    // Each press is confirmed 10 ms after it is seen; each send blinks RC9 for 5 ms.
    EXPECT_GT(std::stod(field(heard[0], "at")), 0.130);
    EXPECT_LT(std::stod(field(heard[0], "at")), 0.136);
    const auto rc9 = run.led("RC9");
    ASSERT_EQ(rc9.size(), 7u) << run.text;  // reset, start-up on, off, then two blinks
    for (std::size_t i : {3u, 5u}) {
        EXPECT_TRUE(rc9[i].lit);
        EXPECT_NEAR(rc9[i + 1].seconds - rc9[i].seconds, 0.005, 0.0001);
    }
    EXPECT_EQ(run.led("RC8").size(), 1u) << "RC8 stays off: nothing was received";
}

TEST(RadioTxrxDemo, AHeldButtonSendsOnePacketEveryPass) {
    const sim::ImageRun run =
        sim::run_image("radio_txrx_demo", {.time = "230ms", .script = {"110ms S2 press", "220ms S2 release"}});
    const auto heard = air(run, "heard");
    // A pass with a send: 1 ms listen, the 10 ms re-check, about 4.9 ms of send, the 5 ms blink.
    ASSERT_GE(heard.size(), 4u) << run.text;
    ASSERT_LE(heard.size(), 6u) << run.text;
    for (std::size_t i = 1; i < heard.size(); ++i) {
        EXPECT_EQ(payload_of(heard[i]).substr(0, 2), "02");
        const double gap = std::stod(field(heard[i], "at")) - std::stod(field(heard[i - 1], "at"));
        EXPECT_GT(gap, 0.020);
        EXPECT_LT(gap, 0.024);
    }
}

TEST(RadioTxrxDemo, APressShorterThanTheRecheckSendsNothing) {
    const sim::ImageRun run =
        sim::run_image("radio_txrx_demo", {.time = "160ms", .script = {"120ms S1 press", "125ms S1 release",
                                                                       "140ms S2 press", "144ms S2 release"}});
    EXPECT_TRUE(air(run, "heard").empty()) << run.text;
}

TEST(RadioTxrxDemo, PacketsFromThePeerLightTheirLedsAndFillTheNextSentPayload) {
    const sim::ImageRun run = sim::run_image(
        "radio_txrx_demo",
        {.time = "250ms",
         .script = {"120ms AIR send 01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00",
                    "150ms AIR send 02 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3",
                    "190ms S1 press", "210ms S1 release"}});
    ASSERT_EQ(run.ended, "time budget") << run.text;
    const auto sent = air(run, "sent");
    ASSERT_EQ(sent.size(), 2u);
    for (const auto& s : sent) EXPECT_EQ(field(s, "ack"), "yes") << "the transceiver listens between sends";

    // An LED lit by a packet stays on for the 5 ms wait, the next 1 ms listen and the bus time.
    const auto rc9 = run.led("RC9"), rc8 = run.led("RC8");
    ASSERT_GE(rc9.size(), 5u) << run.text;
    EXPECT_TRUE(rc9[3].lit);
    EXPECT_GT(rc9[3].seconds, 0.120);
    EXPECT_GT(rc9[4].seconds - rc9[3].seconds, 0.006);
    EXPECT_LT(rc9[4].seconds - rc9[3].seconds, 0.009);
    ASSERT_EQ(rc8.size(), 3u) << run.text;
    EXPECT_GT(rc8[1].seconds, 0.150);
    EXPECT_GT(rc8[2].seconds - rc8[1].seconds, 0.006);
    EXPECT_LT(rc8[2].seconds - rc8[1].seconds, 0.009);

    // Bytes 1 to 19 of a sent packet are those of the last packet received.
    const auto heard = air(run, "heard");
    ASSERT_EQ(heard.size(), 1u) << run.text;
    EXPECT_EQ(payload_of(heard[0]), "01 A1 A2 A3 A4 A5 A6 A7 A8 A9 AA AB AC AD AE AF B0 B1 B2 B3");
}

}  // namespace
