// An SPI bus of the board: the chip's SPI module, the external chips selected by their own
// chip-select pins (port pins the module never drives), and a log of every byte exchanged.
//
//   auto& dac = board.spi(2).attach<sim::Mcp4822>(sim::pin("RB4"));   // selected while RB4 is low
//   EXPECT_EQ(board.spi(2).sent(), (std::vector<std::uint8_t>{0x30, 0x00}));
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "sim/board.h"

namespace sim {

// The clock of one byte as the devices see it.
struct SpiClock {
    bool ckp = false;  // the clock idles high
    bool cke = false;  // output data change on the active-to-idle edge (this chip's naming)
    bool smp = false;  // the master samples at the end of the data time
    Cycles cycles_per_byte = 0;
    double hz = 0;     // SCK
    // The usual SPI mode numbers: CPOL = CKP, CPHA = not CKE.
    int mode() const { return (ckp ? 2 : 0) + (cke ? 0 : 1); }
    static SpiClock of_mode(int mode, double hz) {
        SpiClock c;
        c.ckp = mode >= 2;
        c.cke = mode == 0 || mode == 2;
        c.hz = hz;
        return c;
    }
};

// One byte on the bus: MOSI from the master, MISO from the selected device.
struct SpiTransfer {
    Cycles at;                // when the eighth clock ended
    std::uint8_t mosi, miso;
    std::string device;       // the device that took part; empty when none was selected
    int mode;
    double hz;
    bool operator==(const SpiTransfer&) const = default;
};
using SpiLog = std::vector<SpiTransfer>;

enum class SckEdge { rising, falling };

// How a chip's data sheet clocks its serial port. A chip takes each input bit on one SCK edge;
// where the master changes its output on that same edge, the chip takes a wrong bit (see
// sampled_input). A chip with a data output puts its first bit out at select and the
// next one on a `changes` edge: as a shift register, only once it has taken a bit in; with
// `every_edge_shifts`, on each such edge, the first of the select too, so that in a mode whose
// first edge is a `changes` edge the master never sees the first bit.
struct SpiEdges {
    SckEdge samples = SckEdge::rising;
    std::optional<SckEdge> changes;  // none: no data output
    double max_hz = 0;               // the fastest SCK the chip takes
    bool every_edge_shifts = false;
    // A slave in an SPI mode: modes 0 and 3 take data on rising edges, modes 1 and 2 on falling
    // ones, and change their output on the other edge.
    static SpiEdges of_slave_mode(int mode, double max_hz) {
        const bool rising = mode == 0 || mode == 3;
        return {rising ? SckEdge::rising : SckEdge::falling, rising ? SckEdge::falling : SckEdge::rising, max_hz};
    }
};

// An external chip on an SPI bus: a board part selected while its chip-select pin is low, or
// always when it has none. The bus calls exchange once per byte, at the end of the byte, for
// the device that was selected all through it, with the bits the chip took on its sampling
// edge; what exchange returns is the chip's output as the master samples it.
class SpiDevice : public BoardPart {
public:
    SpiDevice(Board& board, std::string name, std::optional<Pin> chip_select);
    std::optional<Pin> chip_select() const { return chip_select_; }
    bool selected() const;
    const std::optional<SpiEdges>& edges() const { return edges_; }

    virtual std::uint8_t exchange(std::uint8_t mosi, const SpiClock& clock) = 0;
    // A byte begins with `mosi` on the data line (for a device whose answer comes from elsewhere).
    virtual void begin(std::uint8_t mosi, const SpiClock& clock) { (void)mosi, (void)clock; }
    virtual void select() {}    // chip select went low
    virtual void deselect() {}  // chip select went high
    // A byte clocked on the bus while this device was not selected.
    virtual void clocked_while_deselected(std::uint8_t /*mosi*/, const SpiClock& /*clock*/) {}
    // The first bit of the chip's output after the byte that has just ended, as it shows on
    // the line before the next byte begins.
    virtual bool next_output_bit() const { return true; }

protected:
    // Every model declares its data sheet's edges in its constructor.
    void clocked(SpiEdges edges) { edges_ = edges; }

private:
    std::optional<Pin> chip_select_;
    std::optional<SpiEdges> edges_;
};

// The byte a chip sampling on `samples` takes while the master sends `mosi` with `line_before`
// (the last bit of the byte before) still on its output. Where the master's output changes on
// the chip's sampling edge, the chip takes whichever bit is the wrong one there: the bit before
// with CKE = 0, the next with CKE = 1.
std::uint8_t sampled_input(std::uint8_t mosi, bool line_before, const SpiClock& clock, SckEdge samples);
// The byte the master reads from a chip with those edges whose byte is `out`, `next` being the
// chip's first bit after the byte.
std::uint8_t sampled_output(std::uint8_t out, bool next, const SpiClock& clock, const SpiEdges& edges);

class SpiModel;

class SpiBus : public BoardPart {
public:
    // The bus of the chip's SPI1 or SPI2, named "SPI1" or "SPI2" on the board.
    SpiBus(Board& board, int number);
    ~SpiBus() override;

    template <class Device, class... Args>
    Device& attach(Args&&... args) {
        Device& device = board_.add<Device>(std::forward<Args>(args)...);
        devices_.push_back(&device);
        return device;
    }

    const SpiLog& log() const { return log_; }
    void clear_log() { log_.clear(); }
    std::vector<std::uint8_t> sent() const;      // MOSI of every logged byte
    std::vector<std::uint8_t> received() const;  // MISO of every logged byte

    // The chip's module as master: a byte begins, then ends. `line` is what the module reads on
    // its data input when no device drives it. Returns what the module reads.
    void begin_byte(std::uint8_t mosi, const SpiClock& clock);
    std::uint8_t end_byte(std::uint8_t mosi, const SpiClock& clock, std::uint8_t line);

    // A master on another board clocks one byte into the chip's module (as slave), which takes
    // the bits on the edge its own mode gives; `done` gets the byte the module sent back when
    // the eighth clock has ended. Logged as device "chip".
    // Returns that byte at once: the module's shift register holds it from the first clock.
    std::uint8_t clock_in(std::uint8_t mosi, const SpiClock& clock, std::function<void(std::uint8_t miso)> done);
    // The clock mode the chip's module is set to (what a peer master must match).
    int chip_mode() const;

    // "spi SPI1 bytes <n> sck <Hz>": the bytes and the fastest SCK of the run
    void report(std::ostream& out) const override;

    static constexpr std::size_t log_limit = 1'000'000;  // bytes kept; a long run counts the rest

private:
    void record(std::uint8_t mosi, std::uint8_t miso, const std::string& device, const SpiClock& clock);
    SpiModel* chip_model_ = nullptr;
    std::vector<SpiDevice*> devices_;
    std::vector<SpiDevice*> selected_at_begin_;
    SpiLog log_;
    std::size_t bytes_ = 0, unlogged_ = 0;
    bool line_ = false;  // the master's data output between bytes: the last bit it sent
    bool peer_line_ = false;  // the same for a master on another board
    double fastest_hz_ = 0;
};

}  // namespace sim
