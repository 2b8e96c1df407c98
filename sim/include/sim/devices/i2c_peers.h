// Boards on the other end of an I2C bus, for the bus examples: a slave that records what a
// master image sends it, and a master that sends scripted frames to a slave image.
#pragma once
#include <cstdint>
#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"

namespace sim {

// Answers at one 7-bit address and records every frame addressed to it: the address byte and
// the bytes written, up to the repeated START or STOP. Equal frames in a row count as one run.
class I2cSlaveRecorder : public I2cDevice {
public:
    I2cSlaveRecorder(Board& board, std::string name, std::uint8_t address, std::uint8_t reply = 0xFF);

    struct Run {
        std::vector<std::uint8_t> bytes;
        std::size_t count;
        Cycles first, last;  // when the first and the last frame of the run ended
    };
    const std::vector<Run>& runs() const { return runs_; }
    std::size_t frames() const;

    void start() override { close_frame(); }
    bool addressed(std::uint8_t address, bool read) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read() override { return reply_; }
    void stop() override { close_frame(); }

    // One line a run: "i2c-slave <name> frames <n> first <s> last <s> bytes A6 04".
    void report(std::ostream& out) const override;

private:
    void close_frame();
    std::uint8_t reply_;
    std::vector<std::uint8_t> frame_;
    std::vector<Run> runs_;
};

// Masters the bus from another board at its own SCL rate: START, the bytes (the first is the
// address byte), STOP. It stops early after a refused byte, as a master does.
class I2cMasterPeer : public BoardPart {
public:
    I2cMasterPeer(Board& board, std::string name, int bus, double scl_hz = 100e3);

    void write(std::vector<std::uint8_t> bytes);  // queued behind frames not sent yet

    struct Frame {
        Cycles at = 0;  // START
        std::vector<std::uint8_t> bytes;
        std::vector<bool> acknowledged;  // one per byte sent
        bool collided = false;
    };
    const std::vector<Frame>& sent() const { return sent_; }
    bool idle() const { return queue_.empty() && !active_; }

    // Script: "write A6 04" (hexadecimal bytes).
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    // One line a frame: "i2c-master <name> at <s> S A6+ 04+ P" (+ acknowledged, - refused).
    void report(std::ostream& out) const override;

private:
    void next_frame();
    void next_byte(std::size_t index);
    void finish();
    I2cBus& bus_;
    Cycles half_bit_;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::vector<Frame> sent_;
    bool active_ = false;
};

}  // namespace sim
