// Bit timing of the serial frame. Bit edges are placed from the frame's start, so a bit time that
// is not a whole number of cycles does not drift over the frame.
#include "sim/serial_frame.h"

#include <cmath>

namespace sim {

namespace {
constexpr int stop_bit = 9;
Cycles offset(double bits, double bit_cycles) { return static_cast<Cycles>(std::llround(bits * bit_cycles)); }
}  // namespace

FrameTransmitter::FrameTransmitter(Scheduler& clock, std::function<void(bool)> drive)
    : clock_(clock), drive_(std::move(drive)) {}

void FrameTransmitter::send(std::uint8_t byte, double bit_cycles, std::function<void()> done) {
    abort();
    byte_ = byte;
    bit_cycles_ = bit_cycles;
    done_ = std::move(done);
    start_ = clock_.now();
    bit_ = 0;
    drive_(false);
    pending_ = clock_.at(start_ + offset(1, bit_cycles_), [this] { next_bit(); });
}

void FrameTransmitter::next_bit() {
    ++bit_;
    if (bit_ > stop_bit) {
        pending_ = 0;
        if (auto done = std::move(done_)) done();
        return;
    }
    drive_(bit_ == stop_bit ? true : ((byte_ >> (bit_ - 1)) & 1u) != 0);
    pending_ = clock_.at(start_ + offset(bit_ + 1, bit_cycles_), [this] { next_bit(); });
}

void FrameTransmitter::abort() {
    if (pending_) clock_.cancel(pending_);
    pending_ = 0;
    done_ = nullptr;
    drive_(true);
}

FrameReceiver::FrameReceiver(Scheduler& clock, std::function<bool()> level,
                             std::function<void(const SerialFrame&)> received)
    : clock_(clock), level_(std::move(level)), received_(std::move(received)) {}

void FrameReceiver::line_changed(double bit_cycles) {
    if (pending_ || level_()) return;
    frame_ = SerialFrame{0, false, clock_.now()};
    bit_cycles_ = bit_cycles;
    bit_ = 0;
    pending_ = clock_.at(frame_.start + offset(0.5, bit_cycles_), [this] { sample(); });
    if (on_busy_changed) on_busy_changed();
}

void FrameReceiver::sample() {
    const bool level = level_();
    if (bit_ == 0 && level) {  // the start bit did not last: a glitch, not a frame
        pending_ = 0;
        if (on_busy_changed) on_busy_changed();
        return;
    }
    if (bit_ >= 1 && bit_ <= 8 && level) frame_.byte = static_cast<std::uint8_t>(frame_.byte | (1u << (bit_ - 1)));
    if (bit_ == stop_bit) {
        frame_.framing_error = !level;
        pending_ = 0;
        received_(frame_);
        if (on_busy_changed) on_busy_changed();
        // A line already low again (a break, or the next start bit seen early) starts a frame
        // only on its next falling edge.
        return;
    }
    ++bit_;
    pending_ = clock_.at(frame_.start + offset(bit_ + 0.5, bit_cycles_), [this] { sample(); });
}

void FrameReceiver::abort() {
    if (!pending_) return;
    clock_.cancel(pending_);
    pending_ = 0;
    if (on_busy_changed) on_busy_changed();
}

}  // namespace sim
