// The asynchronous serial frame at the level of bit times: a start bit (0), eight data bits with
// the least significant first, a stop bit (1), and a line that idles at 1. The transmitter shifts
// bytes onto a line; the receiver samples a line in the middle of each bit. The UART model and
// the board's serial peer both use them, each with its own bit time.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/time.h"

namespace sim {

struct SerialFrame {
    std::uint8_t byte = 0;
    bool framing_error = false;  // the stop bit was read as 0 (a break, or a wrong bit time)
    Cycles start = 0;            // the falling edge of the start bit
};

class FrameTransmitter {
public:
    // drive sets the line's logical level.
    FrameTransmitter(Scheduler& clock, std::function<void(bool level)> drive);
    // Starts the frame now; done runs when the stop bit has ended.
    void send(std::uint8_t byte, double bit_cycles, std::function<void()> done);
    bool busy() const { return pending_ != 0; }
    // Stops in the middle of a frame and leaves the line idle.
    void abort();

private:
    void next_bit();
    Scheduler& clock_;
    std::function<void(bool)> drive_;
    std::function<void()> done_;
    Scheduler::Id pending_ = 0;
    std::uint8_t byte_ = 0;
    int bit_ = 0;  // 0 start, 1-8 data, 9 stop
    double bit_cycles_ = 0;
    Cycles start_ = 0;
};

class FrameReceiver {
public:
    // level reads the line's logical level; received runs at the middle of each stop bit.
    FrameReceiver(Scheduler& clock, std::function<bool()> level, std::function<void(const SerialFrame&)> received);
    // To be called whenever the line may have changed: a 0 on an idle receiver is taken as the
    // falling edge of a start bit, and the frame is sampled with this bit time.
    void line_changed(double bit_cycles);
    bool busy() const { return pending_ != 0; }
    void abort();
    // Runs whenever busy() changes.
    std::function<void()> on_busy_changed;

private:
    void sample();
    Scheduler& clock_;
    std::function<bool()> level_;
    std::function<void(const SerialFrame&)> received_;
    Scheduler::Id pending_ = 0;
    SerialFrame frame_;
    int bit_ = 0;
    double bit_cycles_ = 0;
};

}  // namespace sim
