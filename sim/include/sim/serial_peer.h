// The far end of a serial line on the board, such as a PC terminal behind a USB serial adapter:
// it decodes what the chip sends on one pin at its own baud rate (8N1) and keeps every byte with
// its time, and it sends scripted bytes on another pin at the same rate, back to back.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "sim/serial_frame.h"

namespace sim {

struct SerialByte {
    std::uint8_t value = 0;
    Cycles at = 0;  // the start bit's falling edge
    double seconds = 0;
    bool framing_error = false;
};

class SerialPeer : public BoardPart {
public:
    // listens: the chip's transmit pin (the adapter's input, which has a pull-up); drives: the
    // chip's receive pin, held at the idle level between bytes. Either may be absent.
    SerialPeer(Board& board, std::string name, double baud, std::optional<Pin> listens, std::optional<Pin> drives);

    void set_baud(double baud) { baud_ = baud; }
    double baud() const { return baud_; }
    // Queued behind what is still being sent; each start bit follows the previous stop bit.
    void send(const std::vector<std::uint8_t>& bytes);
    // Holds the line at 0 for the given time, after what is queued.
    void send_break(Cycles length);

    const std::vector<SerialByte>& received() const { return received_; }
    const std::vector<SerialByte>& sent() const { return sent_; }

    // Script actions: "send 41 42 00-FF" (hex bytes and ranges), "text Hello" (the rest of the
    // line as ASCII), "break 2ms", "baud 19200".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    // "serial <name> line ...", then "serial <name> received <n> bytes: "<text>"" and one
    // "serial <name> rx <index> 0x<byte> <cycle> <seconds> [framing-error]" line a byte, then the
    // same for what it sent ("sent", "tx").
    void report(std::ostream& out) const override;

    // The "rx" or "tx" lines of a peer, from report records split into fields.
    static std::vector<SerialByte> from_report(const std::vector<std::vector<std::string>>& records,
                                               const std::string& name, const std::string& direction);

private:
    struct Pending {
        std::optional<std::uint8_t> byte;  // nothing: a break
        Cycles break_length = 0;
    };
    double bit_cycles() const;
    void send_next();
    SerialByte stamped(std::uint8_t value, Cycles at, bool framing_error) const;

    double baud_;
    std::optional<Pin> listens_, drives_;
    FrameReceiver receiver_;
    FrameTransmitter transmitter_;
    std::deque<Pending> queue_;
    bool sending_ = false;
    std::vector<SerialByte> received_, sent_;
};

}  // namespace sim
