// Scripted boards on an I2C bus: a recording slave and a master.
#include "sim/devices/i2c_peers.h"

#include <cmath>
#include <cstdio>

namespace sim {

namespace {
// Provides two scripted partners for an I2C bus, both reporting times in seconds through one
// helper. The recorder acknowledges every address and byte it is given, gathers them in frame_ and
// folds equal successive frames into runs. The master queues frames and sends them one at a time
// as a chain of timed callbacks: next_frame, next_byte for each byte, then finish, which starts
// the next frame. active_ is true while such a chain is running.
std::string seconds_text(const Chip& chip, Cycles at) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", chip.seconds(at));
    return text;
}
}  // namespace

I2cSlaveRecorder::I2cSlaveRecorder(Board& board, std::string name, std::uint8_t address, std::uint8_t reply)
    : I2cDevice(board, std::move(name), address), reply_(reply) {}

bool I2cSlaveRecorder::addressed(std::uint8_t address, bool read) {
    // The frame begins with the address byte as seen on the wire: address 0x3C with a write gives
    // 0x78.
    frame_.assign(1, static_cast<std::uint8_t>((address << 1) | (read ? 1u : 0u)));
    return true;
}

bool I2cSlaveRecorder::write(std::uint8_t byte) {
    frame_.push_back(byte);
    return true;
}

void I2cSlaveRecorder::close_frame() {
    if (frame_.empty()) return;
    const Cycles now = board_.chip().now();
    // Only the latest run is compared, so the order of traffic is kept: frames A A B A become
    // three runs with counts 2, 1 and 1.
    if (!runs_.empty() && runs_.back().bytes == frame_) {
        ++runs_.back().count;
        runs_.back().last = now;
    } else {
        runs_.push_back({frame_, 1, now, now});
    }
    frame_.clear();
}

std::size_t I2cSlaveRecorder::frames() const {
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

// Bus timing is counted in half bits of SCL: a 16 MHz crystal and 100 kHz give 80 cycles.
I2cMasterPeer::I2cMasterPeer(Board& board, std::string name, int bus, double scl_hz)
    : BoardPart(board, std::move(name)), bus_(board.i2c(bus)),
      half_bit_(static_cast<Cycles>(std::llround(board.chip().crystal_hz() / (2 * scl_hz)))) {}

void I2cMasterPeer::write(std::vector<std::uint8_t> bytes) {
    queue_.push_back(std::move(bytes));
    if (!active_) next_frame();
}

// START: SDA falls, then SCL, a half bit each.
void I2cMasterPeer::next_frame() {
    if (queue_.empty()) return;
    active_ = true;
    Frame frame;
    frame.at = board_.chip().now();
    frame.bytes = std::move(queue_.front());
    queue_.pop_front();
    sent_.push_back(std::move(frame));
    board_.at(board_.chip().now() + 2 * half_bit_, [this] {
        // A frame that can't get the bus is marked and not retried; the next one in the queue gets
        // its turn.
        if (!bus_.start(this)) {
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
    if (index == frame.bytes.size()) return finish();
    board_.at(board_.chip().now() + 18 * half_bit_, [this, index] {
        // sent_.back() is still this frame, because next_frame adds another only after active_ has
        // gone false.
        Frame& f = sent_.back();
        const bool acknowledged = bus_.write(f.bytes[index]);
        f.acknowledged.push_back(acknowledged);
        // A refused byte ends the frame early. It is already recorded, so report shows it with a
        // minus and leaves out the unsent bytes.
        if (!acknowledged) return finish();
        next_byte(index + 1);
    });
}

void I2cMasterPeer::finish() {
    board_.at(board_.chip().now() + 3 * half_bit_, [this] {
        if (!bus_.stop(this)) sent_.back().collided = true;
        // Cleared before next_frame, which returns at once on an empty queue; the next write then
        // finds the master idle and starts it.
        active_ = false;
        next_frame();
    });
}

bool I2cMasterPeer::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "write" || args.empty()) return false;
    std::vector<std::uint8_t> bytes;
    for (const std::string& a : args) bytes.push_back(static_cast<std::uint8_t>(std::stoul(a, nullptr, 16)));
    write(std::move(bytes));
    return true;
}

void I2cMasterPeer::report(std::ostream& out) const {
    for (const Frame& f : sent_) {
        out << "i2c-master " << name() << " at " << seconds_text(board_.chip(), f.at) << " S";
        char byte[8];
        for (std::size_t i = 0; i < f.acknowledged.size(); ++i) {
            std::snprintf(byte, sizeof byte, " %02X%c", f.bytes[i], f.acknowledged[i] ? '+' : '-');
            out << byte;
        }
        out << (f.collided ? " collision" : " P") << "\n";
    }
}

}  // namespace sim
