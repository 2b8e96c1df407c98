// Boards on the other end of a bus, for the bus examples: on I2C and on SPI, a slave that
// records what a master image sends it, and a master that sends scripted bytes to a slave image.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"
#include "sim/spi_bus.h"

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


// Records every byte it receives with the clock it came with, and answers `reply`. Without a
// chip-select pin it takes part in every byte. Equal bytes in a row count as one run.
class SpiSlaveRecorder : public SpiDevice {
public:
    // A slave clocked in SPI mode `mode` (its data taken and its reply changed on that mode's
    // edges), up to `max_hz`.
    SpiSlaveRecorder(Board& board, std::string name, int mode, double max_hz, std::optional<Pin> chip_select = std::nullopt,
                     std::uint8_t reply = 0x00);

    struct Run {
        std::uint8_t byte;
        int mode;
        double hz;
        std::size_t count;
        Cycles first, last;
    };
    const std::vector<Run>& runs() const { return runs_; }
    std::size_t bytes() const;

    std::uint8_t exchange(std::uint8_t mosi, const SpiClock& clock) override;
    // One line a run: "spi-slave <name> bytes <n> value 08 mode 1 sck <Hz> first <s> last <s>".
    void report(std::ostream& out) const override;

private:
    std::uint8_t reply_;
    std::vector<Run> runs_;
};

// Masters the bus from another board: each byte takes eight clocks at `sck_hz` in SPI mode
// `mode`, with `gap` between bytes. Records what the chip's module sent back and the mode the
// module was set to.
class SpiMasterPeer : public BoardPart {
public:
    // sck_hz 0: a sixth of the chip's clock, as a master on a board like this one at divisor 2.
    SpiMasterPeer(Board& board, std::string name, int bus, int mode = 0, double sck_hz = 0, Cycles gap = 0);

    void send(std::vector<std::uint8_t> bytes);  // queued behind bytes not sent yet

    struct Exchange {
        Cycles at;  // the end of the byte
        std::uint8_t sent, got;
        int slave_mode;
    };
    const std::vector<Exchange>& exchanged() const { return exchanged_; }
    bool idle() const { return queue_.empty() && !active_; }

    // Script: "send 04 04" (hexadecimal bytes).
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    // One line a byte: "spi-master <name> at <s> sent 04 got 00 mode 1 slave-mode 1".
    void report(std::ostream& out) const override;

private:
    void next();
    SpiBus& bus_;
    SpiClock clock_;
    Cycles gap_;
    std::deque<std::uint8_t> queue_;
    std::vector<Exchange> exchanged_;
    bool active_ = false;
};

}  // namespace sim
