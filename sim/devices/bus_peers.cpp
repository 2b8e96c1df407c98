// Scripted boards on the buses: recording slaves and masters, on I2C and on SPI.
#include "sim/devices/bus_peers.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {

std::string seconds_text(const Chip& chip, Cycles at) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", chip.seconds(at));
    return text;
}

// Script arguments such as "A6 04": bytes in hexadecimal.
std::vector<std::uint8_t> hex_bytes(const std::vector<std::string>& args) {
    std::vector<std::uint8_t> bytes;
    // Base 16 applies with or without a 0x prefix. The cast keeps the low 8 bits, so "1A6" becomes
    // 0xA6; text without hexadecimal digits makes std::stoul throw.
    for (const std::string& a : args) bytes.push_back(static_cast<std::uint8_t>(std::stoul(a, nullptr, 16)));
    return bytes;
}

}  // namespace

// ---- I2C ---------------------------------------------------------------------------------------

I2cSlaveRecorder::I2cSlaveRecorder(Board& board, std::string name, std::uint8_t address, std::uint8_t reply)
    : I2cDevice(board, std::move(name), address), reply_(reply) {
    set_max_scl_hz(1e6);  // the PIC32's I2C module as slave
}

bool I2cSlaveRecorder::addressed(std::uint8_t address, bool read) {
    // The frame starts with the address byte as it appears on the wire: a read from 0x50 is
    // recorded as 0xA1. Whatever frame_ still held is lost here, so close_frame has to run for the
    // earlier frame first.
    frame_.assign(1, static_cast<std::uint8_t>((address << 1) | (read ? 1u : 0u)));
    return true;
}

bool I2cSlaveRecorder::write(std::uint8_t byte) {
    frame_.push_back(byte);
    return true;
}

void I2cSlaveRecorder::close_frame() {
    // A second close, or one without an address before it, adds no run.
    if (frame_.empty()) return;
    const Cycles now = board_.chip().now();
    // Only neighbouring equal frames are merged, so the order of traffic is kept: A A B A becomes
    // three runs with counts 2, 1 and 1. The first time of a run stays and the last one moves on.
    if (!runs_.empty() && runs_.back().bytes == frame_) {
        ++runs_.back().count;
        runs_.back().last = now;
    } else {
        runs_.push_back({frame_, 1, now, now});
    }
    frame_.clear();
}

std::size_t I2cSlaveRecorder::frames() const {
    // Adds up the counts and not the runs, so A A B A gives 4.
    std::size_t n = 0;
    for (const Run& r : runs_) n += r.count;
    return n;
}

void I2cSlaveRecorder::report(std::ostream& out) const {
    const Chip& chip = board_.chip();
    for (const Run& r : runs_) {
        out << "i2c-slave " << name() << " frames " << r.count << " first " << seconds_text(chip, r.first) << " last "
            << seconds_text(chip, r.last) << " bytes";
        char byte[4];
        for (std::uint8_t b : r.bytes) {
            std::snprintf(byte, sizeof byte, "%02X", b);
            out << ' ' << byte;
        }
        out << "\n";
    }
}

// Half an SCL period in crystal cycles, rounded: a crystal of 8 MHz and 100 kHz give 8000000 /
// 200000 = 40. All the frame timing below is counted in this unit.
I2cMasterPeer::I2cMasterPeer(Board& board, std::string name, int bus, double scl_hz)
    : BoardPart(board, std::move(name)), bus_(board.i2c(bus)),
      half_bit_(static_cast<Cycles>(std::llround(board.chip().crystal_hz() / (2 * scl_hz)))) {}

void I2cMasterPeer::write(std::vector<std::uint8_t> bytes) {
    queue_.push_back(std::move(bytes));
    // During a frame the bytes only wait in the queue, and the end of that frame starts them.
    // Starting here as well would put two frames on the bus at once.
    if (!active_) next_frame();
}

// START: SDA falls, then SCL, a half bit each.
void I2cMasterPeer::next_frame() {
    if (queue_.empty()) return;
    active_ = true;
    Frame frame;
    // The recorded time is the beginning of the START condition, two half bits before the bus is
    // told.
    frame.at = board_.chip().now();
    frame.bytes = std::move(queue_.front());
    queue_.pop_front();
    sent_.push_back(std::move(frame));
    // The scheduled steps capture this, so the peer has to outlive any that are pending.
    board_.at(board_.chip().now() + 2 * half_bit_, [this] {
        // The bus gets the rate that the rounded half bit really gives, which can differ a little
        // from the one asked for.
        if (!bus_.start(this, board_.chip().crystal_hz() / (2.0 * static_cast<double>(half_bit_)))) {
            // A refused START is recorded and its frame is not tried again; the next one in the
            // queue follows.
            sent_.back().collided = true;
            active_ = false;
            next_frame();
            return;
        }
        next_byte(0);
    });
}

// Eight data bits and the acknowledge bit.
void I2cMasterPeer::next_byte(std::size_t index) {
    Frame& frame = sent_.back();
    // A frame without bytes comes here at index 0 and consists of START and STOP alone.
    if (index == frame.bytes.size()) return finish();
    // 18 half bits are the nine clocks, so the byte reaches the bus only when its whole time has
    // passed.
    board_.at(board_.chip().now() + 18 * half_bit_, [this, index] {
        // This is still the same frame: only next_frame appends to sent_, and it is not called
        // while active_ is set.
        Frame& f = sent_.back();
        const bool acknowledged = bus_.write(f.bytes[index]);
        f.acknowledged.push_back(acknowledged);
        // The bytes after a missing acknowledge are not sent, which leaves acknowledged shorter
        // than bytes.
        if (!acknowledged) return finish();
        next_byte(index + 1);
    });
}

void I2cMasterPeer::finish() {
    board_.at(board_.chip().now() + 3 * half_bit_, [this] {
        if (!bus_.stop(this)) sent_.back().collided = true;
        // Has to be cleared before next_frame, which returns on an empty queue without touching
        // it; left set, it would keep later calls of write from starting a frame.
        active_ = false;
        next_frame();
    });
}

bool I2cMasterPeer::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "write" || args.empty()) return false;
    write(hex_bytes(args));
    return true;
}

void I2cMasterPeer::report(std::ostream& out) const {
    for (const Frame& f : sent_) {
        out << "i2c-master " << name() << " at " << seconds_text(board_.chip(), f.at) << " S";
        char byte[8];
        // Runs over the acknowledgements, so bytes that were not sent are not listed. A frame
        // whose second byte was refused reads "S D0+ F4- P".
        for (std::size_t i = 0; i < f.acknowledged.size(); ++i) {
            std::snprintf(byte, sizeof byte, " %02X%c", f.bytes[i], f.acknowledged[i] ? '+' : '-');
            out << byte;
        }
        out << (f.collided ? " collision" : " P") << "\n";
    }
}

// ---- SPI ---------------------------------------------------------------------------------------

SpiSlaveRecorder::SpiSlaveRecorder(Board& board, std::string name, int mode, double max_hz, std::optional<Pin> chip_select,
                                   std::uint8_t reply)
    : SpiDevice(board, std::move(name), chip_select), reply_(reply) {
    clocked(SpiEdges::of_slave_mode(mode, max_hz));
}

std::uint8_t SpiSlaveRecorder::exchange(std::uint8_t mosi, const SpiClock& clock) {
    const Cycles now = board_.chip().now();
    // A run ends when the byte, the mode or the clock rate changes, so a master that alters its
    // settings in between shows up even if it repeats the same byte.
    if (!runs_.empty() && runs_.back().byte == mosi && runs_.back().mode == clock.mode() && runs_.back().hz == clock.hz) {
        ++runs_.back().count;
        runs_.back().last = now;
    } else {
        runs_.push_back({mosi, clock.mode(), clock.hz, 1, now, now});
    }
    // The answer is the same for each byte, whatever came in.
    return reply_;
}

std::size_t SpiSlaveRecorder::bytes() const {
    std::size_t n = 0;
    for (const Run& r : runs_) n += r.count;
    return n;
}

void SpiSlaveRecorder::report(std::ostream& out) const {
    const Chip& chip = board_.chip();
    for (const Run& r : runs_) {
        char line[160];
        std::snprintf(line, sizeof line, "spi-slave %s bytes %zu value %02X mode %d sck %.0f first %.9f last %.9f\n",
                      name().c_str(), r.count, r.byte, r.mode, r.hz, chip.seconds(r.first), chip.seconds(r.last));
        out << line;
    }
}

SpiMasterPeer::SpiMasterPeer(Board& board, std::string name, int bus, int mode, double sck_hz, Cycles gap)
    : BoardPart(board, std::move(name)), bus_(board.spi(bus)), gap_(gap) {
    const double crystal = board.chip().crystal_hz();
    // A rate of 0 or below selects a sixth of the crystal frequency, which makes 8 * 6 = 48
    // crystal cycles per byte. A gap of 0 then becomes 48 cycles too.
    const double hz = sck_hz > 0 ? sck_hz : crystal / 6;
    clock_ = SpiClock::of_mode(mode, hz);
    clock_.cycles_per_byte = static_cast<Cycles>(std::llround(8 * crystal / hz));
    if (gap_ == 0) gap_ = clock_.cycles_per_byte;
}

void SpiMasterPeer::send(std::vector<std::uint8_t> bytes) {
    // Bytes are queued one by one without a boundary, so two calls in a row go out as one stream.
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    if (!active_) next();
}

void SpiMasterPeer::next() {
    if (queue_.empty()) {
        active_ = false;
        return;
    }
    // Stays set through the transfer and the gap after it, so a send in that time only fills the
    // queue and cannot start a second chain.
    active_ = true;
    const std::uint8_t byte = queue_.front();
    queue_.pop_front();
    // Read before the transfer, because the program on the chip may set another mode before the
    // byte is complete; the record shows the one at the start.
    const int slave_mode = bus_.chip_mode();
    bus_.clock_in(byte, clock_, [this, byte, slave_mode](std::uint8_t got) {
        exchanged_.push_back({board_.chip().now(), byte, got, slave_mode});
        // The gap counts from the completion of the byte, not from its start.
        board_.at(board_.chip().now() + gap_, [this] { next(); });
    });
}

bool SpiMasterPeer::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "send" || args.empty()) return false;
    send(hex_bytes(args));
    return true;
}

void SpiMasterPeer::report(std::ostream& out) const {
    for (const Exchange& e : exchanged_) {
        char line[160];
        std::snprintf(line, sizeof line, "spi-master %s at %.9f sent %02X got %02X mode %d slave-mode %d\n",
                      name().c_str(), board_.chip().seconds(e.at), e.sent, e.got, clock_.mode(), e.slave_mode);
        out << line;
    }
}

}  // namespace sim
