// The serial examples on their boards, with a terminal at the far end of the line: the greeting
// of uart_hello_demo, and uart_echo_demo answering every byte value, a stream sent back to back,
// and a stream that overruns its receiver.
#include <gtest/gtest.h>

#include "sim/image_run.h"
#include "sim/serial_peer.h"

namespace {

constexpr double line_bit = 16.0 * 65 / 20e6;  // UxBRG 64 at 20 MHz: 19231 baud
constexpr double frame = 10 * line_bit;

std::vector<int> values(const std::vector<sim::SerialByte>& bytes) {
    std::vector<int> v;
    for (const auto& b : bytes) v.push_back(b.value);
    return v;
}

TEST(UartHelloDemo, SendsTheGreetingOnceTenMillisecondsAfterStart) {
    const sim::ImageRun run = sim::run_image("uart_hello_demo", {.time = "2s", .script = {}});
    ASSERT_EQ(run.ended, "idle") << run.text;
    const auto got = sim::SerialPeer::from_report(run.records, "PC", "rx");
    std::string text;
    for (const auto& b : got) {
        text += static_cast<char>(b.value);
        EXPECT_FALSE(b.framing_error);
    }
    EXPECT_EQ(text, " Hello World");
    ASSERT_EQ(got.size(), 12u) << run.text;
    EXPECT_GE(got.front().seconds, 0.010);
    EXPECT_LT(got.front().seconds, 0.0101);
    // Byte after byte, each once the previous stop bit is out; then nothing for the rest of the run.
    for (std::size_t i = 1; i < got.size(); ++i) EXPECT_NEAR(got[i].seconds - got[i - 1].seconds, frame, 1e-6);
}

TEST(UartEchoDemo, AnswersEveryByteValueWithItsSuccessorAndKeepsUpBackToBack) {
    // The terminal at exactly the chip's rate, sending all 256 values with no gap between frames.
    const sim::ImageRun run = sim::run_image(
        "uart_echo_demo", {.time = "200ms", .script = {"1ms PC baud 19230.769230769", "1ms PC send 00-FF"}});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const auto sent = sim::SerialPeer::from_report(run.records, "PC", "tx");
    const auto got = sim::SerialPeer::from_report(run.records, "PC", "rx");
    ASSERT_EQ(sent.size(), 256u);
    for (std::size_t i = 1; i < sent.size(); ++i) ASSERT_NEAR(sent[i].seconds - sent[i - 1].seconds, frame, 1e-7);
    ASSERT_EQ(got.size(), 256u) << run.text;
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(got[i].value, (i + 1) % 256) << "answer to 0x" << std::hex << i;
        EXPECT_FALSE(got[i].framing_error);
        // Each answer starts once its byte's stop bit has been sampled, and the lag stays far
        // below the eight bytes the receive FIFO could hold.
        const double lag = got[i].seconds - sent[i].seconds;
        EXPECT_GT(lag, 9.5 * line_bit) << i;
        EXPECT_LT(lag, 2 * frame) << i;
    }
}

TEST(UartEchoDemo, SendsNothingWithoutInput) {
    const sim::ImageRun run = sim::run_image("uart_echo_demo", {.time = "50ms", .script = {}});
    EXPECT_TRUE(sim::SerialPeer::from_report(run.records, "PC", "rx").empty()) << run.text;
}

TEST(UartEchoDemo, ClearsAReceiveOverrunAndKeepsAnswering) {
    // 600 bytes back to back from a terminal 3 % fast: bytes come in quicker than the answers go
    // out (each answer waits for its own stop bit), so the receive FIFO fills and overruns after
    // some 300 bytes. Later, at the chip's own rate, ten more.
    const sim::ImageRun run = sim::run_image(
        "uart_echo_demo", {.time = "500ms",
                           .script = {"1ms PC baud 19807", "1ms PC send 00-FF 00-FF 00-57", "400ms PC baud 19231",
                                      "400ms PC send 30-39"}});
    ASSERT_EQ(run.exit_code, 0) << run.text;
    const auto sent = values(sim::SerialPeer::from_report(run.records, "PC", "tx"));
    const auto got = sim::SerialPeer::from_report(run.records, "PC", "rx");
    ASSERT_EQ(sent.size(), 610u);
    ASSERT_GT(got.size(), 266u) << run.text;

    // Until the FIFO overflows, every byte is answered (the chip image's loop is a little slower
    // than the host build's charges: its FIFO overflows one answer sooner).
    const int answered = sim::on_chip() ? 255 : 256;
    for (int i = 0; i < answered; ++i) ASSERT_EQ(got[i].value, (sent[i] + 1) % 256) << "answer " << i;
    std::size_t in_burst = 0;
    while (in_burst < got.size() && got[in_burst].seconds < 0.4) ++in_burst;
    EXPECT_LT(in_burst, 590u) << "the overrun must have lost bytes";
    // (Cleared in the middle of the stream, the receiver takes up again at whatever falling edge
    // comes next, so some answers right after it are made from bytes read out of step.)

    // The receiver runs again: the ten late bytes come back as their successors.
    ASSERT_EQ(got.size() - in_burst, 10u) << run.text;
    for (std::size_t i = 0; i < 10; ++i) {
        EXPECT_EQ(got[in_burst + i].value, '1' + i);
        EXPECT_FALSE(got[in_burst + i].framing_error);
    }
}

}  // namespace
