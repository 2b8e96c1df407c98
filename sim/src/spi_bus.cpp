// The board's SPI buses: which device takes part in each byte, and the log.
#include "sim/spi_bus.h"

#include <cstdio>

#include "sim/spi.h"

namespace sim {

SpiDevice::SpiDevice(Board& board, std::string name, std::optional<Pin> chip_select)
    : BoardPart(board, std::move(name)), chip_select_(chip_select) {
    if (chip_select_)
        board.pins().on_change(*chip_select_, [this](bool level, Cycles) { level ? deselect() : select(); });
}

bool SpiDevice::selected() const { return !chip_select_ || !board_.pins().level(*chip_select_); }

SpiBus::SpiBus(Board& board, int number) : BoardPart(board, "SPI" + std::to_string(number)) {
    chip_model_ = &board.chip().get<SpiModel>(number);
    chip_model_->connect(this);
}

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
    const std::uint8_t miso = device ? device->exchange(mosi, clock) : line;
    record(mosi, miso, device ? device->name() : std::string(), clock);
    return miso;
}

std::uint8_t SpiBus::clock_in(std::uint8_t mosi, const SpiClock& clock, std::function<void(std::uint8_t)> done) {
    return chip_model_->clock_in(mosi, clock, [this, mosi, clock, done](std::uint8_t miso) {
        record(mosi, miso, "chip", clock);
        done(miso);
    });
}

void SpiBus::report(std::ostream& out) const {
    out << "spi " << name() << " bytes " << bytes_;
    if (unlogged_) out << " unlogged " << unlogged_;
    out << "\n";
}

}  // namespace sim
