// Scripted boards on an SPI bus: a recording slave and a master.
#include "sim/devices/spi_peers.h"

#include <cmath>
#include <cstdio>

namespace sim {

// Records SPI traffic from either end of a simulated bus. The slave answers every byte with one
// fixed reply and folds equal consecutive bytes into runs. The master queues bytes and clocks them
// out one at a time, each finished exchange scheduling the next in the board's virtual time. Both
// keep their logs in memory until a report prints them.
SpiSlaveRecorder::SpiSlaveRecorder(Board& board, std::string name, std::optional<Pin> chip_select, std::uint8_t reply)
    : SpiDevice(board, std::move(name), chip_select), reply_(reply) {}

std::uint8_t SpiSlaveRecorder::exchange(std::uint8_t mosi, const SpiClock& clock) {
    const Cycles now = board_.chip().now();
    // A run grows only while value, mode and clock rate all match the last one, so 55 55 AA 55
    // gives three runs with counts 2, 1 and 1.
    if (!runs_.empty() && runs_.back().byte == mosi && runs_.back().mode == clock.mode() && runs_.back().hz == clock.hz) {
        ++runs_.back().count;
        runs_.back().last = now;
    } else {
        runs_.push_back({mosi, clock.mode(), clock.hz, 1, now, now});
    }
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
    const double hz = sck_hz > 0 ? sck_hz : crystal / 6;
    clock_.ckp = mode >= 2;
    // cke is set for the modes with clock phase 0: mode 1 gives ckp 0, cke 0, and mode 2 gives ckp
    // 1, cke 1.
    clock_.cke = mode == 0 || mode == 2;
    // Eight bit times in crystal cycles: the default rate of crystal / 6 gives 48, and a gap of 0
    // then becomes 48 as well.
    clock_.cycles_per_byte = static_cast<Cycles>(std::llround(8 * crystal / hz));
    clock_.hz = hz;
    if (gap_ == 0) gap_ = clock_.cycles_per_byte;
}

void SpiMasterPeer::send(std::vector<std::uint8_t> bytes) {
    queue_.insert(queue_.end(), bytes.begin(), bytes.end());
    // While a transfer or its gap is pending, the scheduled next() picks up the new bytes; calling
    // it here too would start a second, overlapping chain.
    if (!active_) next();
}

void SpiMasterPeer::next() {
    if (queue_.empty()) {
        active_ = false;
        return;
    }
    active_ = true;
    const std::uint8_t byte = queue_.front();
    queue_.pop_front();
    const int slave_mode = bus_.chip_mode();
    bus_.clock_in(byte, clock_, [this, byte, slave_mode](std::uint8_t got) {
        exchanged_.push_back({board_.chip().now(), byte, got, slave_mode});
        board_.at(board_.chip().now() + gap_, [this] { next(); });
    });
}

bool SpiMasterPeer::handle(const std::string& action, const std::vector<std::string>& args) {
    if (action != "send" || args.empty()) return false;
    std::vector<std::uint8_t> bytes;
    // Arguments are all parsed before send(), so one that is not hex throws with nothing queued.
    for (const std::string& a : args) bytes.push_back(static_cast<std::uint8_t>(std::stoul(a, nullptr, 16)));
    send(std::move(bytes));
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
