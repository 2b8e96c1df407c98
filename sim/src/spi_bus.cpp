// The board's SPI buses: which device takes part in each byte, and the log.
#include "sim/spi_bus.h"

#include <cstdio>

#include "sim/spi.h"

namespace sim {

// Connects the chip's SPI model with the devices on a bus and logs each byte. With the chip as
// master, the model calls begin_byte when a byte starts and end_byte when it ends, and a device
// must be selected at both moments to exchange it. With the chip as slave, clock_in hands the
// model a byte from outside and logs it when the reply comes.
SpiDevice::SpiDevice(Board& board, std::string name, std::optional<Pin> chip_select)
    : BoardPart(board, std::move(name)), chip_select_(chip_select) {
    if (chip_select_)
        board.pins().on_change(*chip_select_, [this](bool level, Cycles) { level ? deselect() : select(); });
}

// Chip select is active low; a device without one is always selected.
bool SpiDevice::selected() const { return !chip_select_ || !board_.pins().level(*chip_select_); }

namespace {

// The edges of a byte counted from its first: even ones leave the idle level, odd ones return to
// it. A rising edge leaves the idle level when the clock idles low.
bool leaves_idle(SckEdge edge, const SpiClock& clock) { return (edge == SckEdge::rising) == !clock.ckp; }

}  // namespace

// The chip's module changes its output on the edges that leave the idle level with CKE = 0, on
// those that return to it with CKE = 1. A chip sampling on the very edge where the line changes
// meets a hold-time race, which either bit may win; the model takes the bit that is wrong:
// - CKE = 0: the module shows a byte's first bit only at its first edge, so the old bit is the
//   one before, and each bit arrives one late (the first is the last bit of the byte before);
// - CKE = 1: the first bit is out before the first edge and the old bit would be right, so the
//   chip takes the new one, and each bit arrives one early (the last bit stays on the line and
//   is taken twice).
std::uint8_t sampled_input(std::uint8_t mosi, bool line_before, const SpiClock& clock, SckEdge samples) {
    const bool changes_on_leaving_edges = !clock.cke;
    if (leaves_idle(samples, clock) != changes_on_leaving_edges) return mosi;
    if (!clock.cke) return static_cast<std::uint8_t>((line_before ? 0x80 : 0x00) | mosi >> 1);
    return static_cast<std::uint8_t>(mosi << 1 | (mosi & 1u));
}

// The module samples in the middle of its data time (SMP = 0: on the edges that leave the idle
// level with CKE = 1, on the others with CKE = 0) or at its end (SMP = 1: on the edges that
// return to idle with CKE = 1, just before the next bit's first edge with CKE = 0). A chip that
// has changed its output before that point shows the master its next bit: any chip when the
// master samples at the end of a bit, and one that shifts on every edge when it shifts on the
// edges that leave the idle level and the master samples on the others.
std::uint8_t sampled_output(std::uint8_t out, bool next, const SpiClock& clock, const SpiEdges& edges) {
    const bool at_end = clock.smp && !clock.cke;
    const bool on_returning_edge = clock.smp == clock.cke;
    const bool early = at_end || (on_returning_edge && edges.every_edge_shifts && leaves_idle(*edges.changes, clock));
    if (!early) return out;
    return static_cast<std::uint8_t>(out << 1 | (next ? 1 : 0));
}

SpiBus::SpiBus(Board& board, int number) : BoardPart(board, "SPI" + std::to_string(number)) {
    chip_model_ = &board.chip().get<SpiModel>(number);
    chip_model_->connect(this);
}

// The model holds a plain pointer to this bus and would call it on the next byte.
SpiBus::~SpiBus() { chip_model_->connect(nullptr); }

std::vector<std::uint8_t> SpiBus::sent() const {
    std::vector<std::uint8_t> bytes;
    for (const SpiTransfer& t : log_) bytes.push_back(t.mosi);
    return bytes;
}

std::vector<std::uint8_t> SpiBus::received() const {
    std::vector<std::uint8_t> bytes;
    for (const SpiTransfer& t : log_) bytes.push_back(t.miso);
    return bytes;
}

int SpiBus::chip_mode() const { return chip_model_->clock().mode(); }

void SpiBus::record(std::uint8_t mosi, std::uint8_t miso, const std::string& device, const SpiClock& clock) {
    ++bytes_;
    if (clock.hz > fastest_hz_) fastest_hz_ = clock.hz;
    // A long log takes room for all it may hold at once, so that it is never copied as it grows.
    if (log_.size() == 4096) log_.reserve(log_limit);
    if (log_.size() < log_limit)
        log_.push_back({board_.chip().now(), mosi, miso, device, clock.mode(), clock.hz});
    else
        ++unlogged_;
}

void SpiBus::begin_byte(std::uint8_t mosi, const SpiClock& clock) {
    selected_at_begin_.clear();
    for (SpiDevice* d : devices_)
        if (d->selected()) selected_at_begin_.push_back(d);
    for (SpiDevice* d : selected_at_begin_) d->begin(mosi, clock);
}

// A device deselected before the byte ended has not received it; two selected at once drive
// the data line against each other.
std::uint8_t SpiBus::end_byte(std::uint8_t mosi, const SpiClock& clock, std::uint8_t line) {
    SpiDevice* device = nullptr;
    for (SpiDevice* d : selected_at_begin_) {
        if (!d->selected()) continue;
        if (device) board_.chip().fault(name() + ": " + device->name() + " and " + d->name() + " are selected at once");
        device = d;
    }
    for (SpiDevice* d : devices_)
        if (d != device) d->clocked_while_deselected(mosi, clock);
    const bool line_before = line_;
    line_ = (mosi & 1u) != 0;
    if (!device) {
        record(mosi, line, std::string(), clock);
        return line;
    }
    const std::optional<SpiEdges>& edges = device->edges();
    if (!edges) {
        const std::uint8_t miso = device->exchange(mosi, clock);
        record(mosi, miso, device->name(), clock);
        return miso;
    }
    if (edges->max_hz > 0 && clock.hz > edges->max_hz) {
        char text[128];
        std::snprintf(text, sizeof text, ": SCK at %.0f Hz, above the %.0f Hz the chip takes", clock.hz, edges->max_hz);
        board_.chip().fault(name() + ": " + device->name() + text);
    }
    std::uint8_t miso = device->exchange(sampled_input(mosi, line_before, clock, edges->samples), clock);
    if (edges->changes) miso = sampled_output(miso, device->next_output_bit(), clock, *edges);
    record(mosi, miso, device->name(), clock);
    return miso;
}

// The module as slave samples in the middle of its data time: on the edges that leave the idle
// level of its own CKP with CKE = 1, on the others with CKE = 0. The peer master is a chip of
// the same kind, whose output changes on the edges its own CKE gives.
std::uint8_t SpiBus::clock_in(std::uint8_t mosi, const SpiClock& clock, std::function<void(std::uint8_t)> done) {
    const SpiClock own = chip_model_->clock();
    const SckEdge samples = (own.cke ? !own.ckp : own.ckp) ? SckEdge::rising : SckEdge::falling;
    const std::uint8_t taken = sampled_input(mosi, peer_line_, clock, samples);
    peer_line_ = (mosi & 1u) != 0;
    return chip_model_->clock_in(taken, clock, [this, mosi, clock, done](std::uint8_t miso) {
        record(mosi, miso, "chip", clock);
        done(miso);
    });
}

void SpiBus::report(std::ostream& out) const {
    out << "spi " << name() << " bytes " << bytes_;
    if (unlogged_) out << " unlogged " << unlogged_;
    char sck[32];
    std::snprintf(sck, sizeof sck, " sck %.0f", fastest_hz_);
    if (bytes_) out << sck;
    out << "\n";
}

}  // namespace sim
