// The serial peer: a frame receiver on the chip's transmit pin, a frame transmitter on its
// receive pin, a queue of scripted bytes, and the report of both directions.
#include "sim/serial_peer.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

namespace sim {

namespace {

// Printable ASCII as it is; quotes, backslashes and every other byte escaped.
std::string escaped(const std::vector<SerialByte>& bytes) {
    std::string text;
    for (const SerialByte& b : bytes) {
        const unsigned char c = b.value;
        if (c == '"' || c == '\\') {
            text += '\\';
            text += static_cast<char>(c);
        } else if (c == '\n') {
            text += "\\n";
        } else if (c == '\r') {
            text += "\\r";
        } else if (c >= 0x20 && c < 0x7F) {
            text += static_cast<char>(c);
        } else {
            char hex[8];
            // c is at most 0xFF, so there are always two digits: 7 becomes \x07.
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            text += hex;
        }
    }
    return text;
}

void report_direction(std::ostream& out, const std::string& name, const char* summary, const char* kind,
                      const std::vector<SerialByte>& bytes) {
    out << "serial " << name << " " << summary << " " << bytes.size() << " bytes: \"" << escaped(bytes) << "\"\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char line[160];
        // from_report picks these fields by position (byte 4, cycle 5, seconds 6, error mark 7),
        // so both must change together.
        std::snprintf(line, sizeof line, "serial %s %s %zu 0x%02X %llu %.9f%s\n", name.c_str(), kind, i, bytes[i].value,
                      static_cast<unsigned long long>(bytes[i].at), bytes[i].seconds,
                      bytes[i].framing_error ? " framing-error" : "");
        out << line;
    }
}

std::uint8_t hex_byte(const std::string& text) {
    std::size_t end = 0;
    const unsigned long value = std::stoul(text, &end, 16);
    // stoul stops at the first character that is no hex digit, so "4G" would pass as 4 without the
    // length test.
    if (end != text.size() || value > 0xFF) throw std::invalid_argument("not a hex byte: " + text);
    return static_cast<std::uint8_t>(value);
}

}  // namespace

// The level callback dereferences listens_ without a test: the receiver starts only from the pin
// listener, which is attached only when listens_ is set. The callbacks capture this, so the peer
// must stay at its address while they can still be called.
SerialPeer::SerialPeer(Board& board, std::string name, double baud, std::optional<Pin> listens,
                       std::optional<Pin> drives)
    : BoardPart(board, std::move(name)),
      baud_(baud),
      listens_(listens),
      drives_(drives),
      receiver_(
          board.chip().clock(), [this] { return board_.pins().level(*listens_); },
          [this](const SerialFrame& frame) { received_.push_back(stamped(frame.byte, frame.start, frame.framing_error)); }),
      transmitter_(board.chip().clock(), [this](bool level) {
          if (drives_) board_.pins().drive(*drives_, level ? Drive::high : Drive::low);
      }) {
    Pins& pins = board.pins();
    if (listens_) {
        pins.drive(*listens_, Drive::high);  // the adapter's pull-up: an undriven line reads idle
        // The bit time is worked out at each edge, but the receiver takes it only from the edge
        // that starts a frame.
        pins.on_change(*listens_, [this](bool, Cycles) { receiver_.line_changed(bit_cycles()); });
    }
    // The line must idle high, or the first start bit would make no falling edge.
    if (drives_) pins.drive(*drives_, Drive::high);
}

// Usually not a whole number, and kept as a fraction for the frame timing: 8 MHz at 9600 baud
// gives 833.33 cycles.
double SerialPeer::bit_cycles() const { return board_.chip().crystal_hz() / baud_; }

SerialByte SerialPeer::stamped(std::uint8_t value, Cycles at, bool framing_error) const {
    return SerialByte{value, at, board_.chip().seconds(at), framing_error};
}

void SerialPeer::send(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) queue_.push_back({b, 0});
    // While something is being sent, its completion calls send_next. Calling it here as well would
    // abort the frame on the line.
    if (!sending_) send_next();
}

void SerialPeer::send_break(Cycles length) {
    queue_.push_back({std::nullopt, length});
    if (!sending_) send_next();
}

void SerialPeer::send_next() {
    // sending_ stays true from the first item until a completion finds the queue empty, which ends
    // the chain.
    sending_ = !queue_.empty();
    if (!sending_) return;
    // A copy, since pop_front destroys the element.
    const Pending next = queue_.front();
    queue_.pop_front();
    Chip& chip = board_.chip();
    if (next.byte) {
        // Stamped at the start bit, as received frames are, so times in the two directions compare
        // directly.
        sent_.push_back(stamped(*next.byte, chip.now(), false));
        // The bit time is read for each byte, so a new baud rate applies from the next byte and
        // leaves the one on the line alone.
        transmitter_.send(*next.byte, bit_cycles(), [this] { send_next(); });
    } else {
        // The line low for the break, then idle for one bit time before whatever follows.
        if (drives_) board_.pins().drive(*drives_, Drive::low);
        const Cycles end = chip.now() + next.break_length;
        board_.at(end, [this] {
            if (drives_) board_.pins().drive(*drives_, Drive::high);
        });
        // With 833.33 cycles per bit, a break of 1000 cycles ends at +1000 and the next item
        // starts at +1833. The idle bit gives a following start bit its falling edge.
        board_.at(end + static_cast<Cycles>(bit_cycles()), [this] { send_next(); });
    }
}

bool SerialPeer::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action == "send" && !args.empty()) {
        std::vector<std::uint8_t> bytes;
        for (const std::string& arg : args) {
            const std::size_t dash = arg.find('-');
            if (dash == std::string::npos) {
                bytes.push_back(hex_byte(arg));
                continue;
            }
            const unsigned first = hex_byte(arg.substr(0, dash)), last = hex_byte(arg.substr(dash + 1));
            // "41-43" adds 0x41, 0x42 and 0x43; a range whose end is below its start adds nothing.
            // b is wider than a byte so that a range ending at FF can finish.
            for (unsigned b = first; b <= last; ++b) bytes.push_back(static_cast<std::uint8_t>(b));
        }
        // Sent only after every argument has parsed, so a bad one throws before anything is
        // queued.
        send(bytes);
    } else if (action == "text" && !args.empty()) {
        std::string text;
        // Arguments are joined again with one space between them.
        for (const std::string& arg : args) text += (text.empty() ? "" : " ") + arg;
        send(std::vector<std::uint8_t>(text.begin(), text.end()));
    } else if (action == "break" && args.size() == 1) {
        send_break(parse_time(board_.chip(), args[0]));
    } else if (action == "baud" && args.size() == 1) {
        set_baud(std::stod(args[0]));
    } else {
        // Tells the caller that the action is unknown or has the wrong number of arguments.
        return false;
    }
    return true;
}

void SerialPeer::report(std::ostream& out) const {
    char line[160];
    std::snprintf(line, sizeof line, "serial %s line %.0f baud 8N1 listens %s drives %s\n", name().c_str(), baud_,
                  listens_ ? name_of(*listens_).c_str() : "-", drives_ ? name_of(*drives_).c_str() : "-");
    out << line;
    report_direction(out, name(), "received", "rx", received_);
    report_direction(out, name(), "sent", "tx", sent_);
}

std::vector<SerialByte> SerialPeer::from_report(const std::vector<std::vector<std::string>>& records,
                                                const std::string& name, const std::string& direction) {
    std::vector<SerialByte> bytes;
    for (const auto& r : records) {
        // The direction is "rx" or "tx". The summary lines carry "received" or "sent" in that
        // place and so are skipped.
        if (r.size() < 7 || r[0] != "serial" || r[1] != name || r[2] != direction) continue;
        bytes.push_back(SerialByte{static_cast<std::uint8_t>(std::stoul(r[4], nullptr, 16)), std::stoull(r[5]),
                                   std::stod(r[6]), r.size() > 7 && r[7] == "framing-error"});
    }
    return bytes;
}

}  // namespace sim
