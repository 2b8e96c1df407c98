// The Nordic nRF24L01+ transceiver, from its datasheet: the SPI command set, the register map with
// its power-on values, CE and IRQ, the mode machine in virtual time (the 100 ms power-on reset,
// power-up 1.5 ms, 130 us to settle into RX or TX), W_REGISTER in power-down and standby only,
// Enhanced ShockBurst with auto-acknowledge (taken on pipe 0, which must be enabled),
// retransmission and duplicate detection, the three-deep TX and RX FIFOs, and a link to "the air".
//
// The chip hands its frames to an air (RadioAir): on one board the scripted peer (RadioPeer), a
// remote transceiver that sends packets to the chip and records, and acknowledges, what the chip
// sends; on a bench of boards the air they share. A frame reaches a receiver only when both ends
// agree on channel, data rate, address width and address, CRC length and payload width.
//
//   auto& radio = board.spi(1).attach<sim::Nrf24l01>("RADIO", sim::pin("RA4"), sim::pin("RA10"), sim::pin("RC6"));
//   auto& air = board.add<sim::RadioPeer>("AIR", radio);
//   air.send({0x01, 0x02, ...});                   // now, from the peer
//   air.heard();                                   // every frame the chip put on the air
#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sim/registers.h"
#include "sim/spi_bus.h"

namespace sim {

// One Enhanced ShockBurst frame on the air.
struct RadioFrame {
    Cycles at = 0;                      // start of the frame
    int channel = 0;                    // 2400 + channel MHz
    int rate_kbps = 1000;               // 1000 or 2000
    std::vector<std::uint8_t> address;  // AW bytes, least significant first
    int crc_bytes = 1;                  // 0, 1 or 2
    int pid = 0;                        // 2-bit packet identity
    std::vector<std::uint8_t> payload;
    // Air time: preamble, address, 9-bit packet control field, payload, CRC.
    double seconds() const;
};

// Where a transceiver's frames go.
class RadioAir {
public:
    virtual ~RadioAir() = default;
    // The chip begins to send `frame` now. True: a receiver acknowledges it at once; acknowledges
    // (further ones) may also come back through Nrf24l01::acknowledge before the chip stops
    // waiting for one.
    virtual bool transmit(const RadioFrame& frame) = 0;
    // Another transmitter holds a constant carrier on this channel (what CD reports).
    virtual bool carrier_on(int channel) const = 0;
};

class Nrf24l01 : public SpiDevice {
public:
    Nrf24l01(Board& board, std::string name, Pin csn, Pin ce, Pin irq);

    enum class Mode { power_down, start_up, standby_1, standby_2, rx_settling, rx, tx_settling, tx };
    static const char* to_string(Mode mode);
    Mode mode() const { return mode_; }

    std::uint8_t reg(std::uint8_t address) const;  // single-byte registers, without side effects
    std::array<std::uint8_t, 5> address_register(std::uint8_t address) const;  // 0x0A, 0x0B, 0x10
    std::size_t tx_fifo_size() const { return tx_fifo_.size(); }
    std::size_t rx_fifo_size() const { return rx_fifo_.size(); }
    bool carrier() const;  // constant-carrier test: PLL_LOCK forced, CE high, transmit mode

    // From the air: a frame that reaches this chip now (it began at frame.at; the chip must have
    // been listening since then). Returns true when the chip acknowledges it.
    bool receive(const RadioFrame& frame);
    void connect(RadioAir* air) { air_ = air; }
    // An acknowledge came back for the frame this chip began at `frame_at`, from one receiver;
    // a second one for the same frame collides with the first.
    void acknowledge(Cycles frame_at);
    // The earliest time at which the chip could begin its next frame.
    Cycles next_frame_at() const;

    struct Received {
        Cycles at;
        int pipe;
        std::vector<std::uint8_t> payload;
    };
    const std::vector<Received>& received() const { return received_; }
    std::size_t refused() const { return refused_; }  // frames for this chip dropped (FIFO full, not listening)
    // Power-on reset: until it ends (100 ms after power-on) the chip ignores every command.
    static constexpr double power_on_reset_seconds = 0.1;
    std::size_t commands_ignored() const { return commands_ignored_; }
    // W_REGISTER commands taken in RX or TX (settling included), where the datasheet allows
    // power-down and standby only.
    std::size_t writes_outside_standby() const { return writes_outside_standby_; }

    std::uint8_t exchange(std::uint8_t mosi, const SpiClock& clock) override;
    void select() override;
    void deselect() override;

    // "nrf24l01 <name> mode rx config 0B ..." (the settings), then one line per received payload,
    // the counters, the start-up ("start-up reset-ends 0.1 commands-ignored 0 first-command ...
    // first-rx ...") and the writes outside standby per register.
    void report(std::ostream& out) const override;

private:
    // Register addresses.
    static constexpr std::uint8_t CONFIG = 0x00, EN_AA = 0x01, EN_RXADDR = 0x02, SETUP_AW = 0x03,
                                  SETUP_RETR = 0x04, RF_CH = 0x05, RF_SETUP = 0x06, STATUS = 0x07,
                                  OBSERVE_TX = 0x08, CD = 0x09, RX_ADDR_P0 = 0x0A, RX_ADDR_P1 = 0x0B,
                                  TX_ADDR = 0x10, RX_PW_P0 = 0x11, FIFO_STATUS = 0x17, DYNPD = 0x1C,
                                  FEATURE = 0x1D;

    Register& r(std::uint8_t address);
    const Register& r(std::uint8_t address) const;
    bool is_address_register(std::uint8_t address) const;
    const char* register_name(std::uint8_t address) const;
    std::uint8_t status() const;
    std::uint8_t fifo_status() const;
    std::uint8_t read_byte(std::uint8_t address, std::size_t index);
    void write_register(std::uint8_t address, const std::vector<std::uint8_t>& data);
    void command_done();
    bool in_reset() const;
    void check_write_mode(std::uint8_t address, const std::vector<std::uint8_t>& data);
    void set_status_flags(std::uint8_t flags);
    void update_irq();
    int address_width() const;
    int crc_bytes() const;
    int rate_kbps() const;

    // The mode machine.
    void ce_changed(bool level);
    void settle();                // go where CONFIG and CE point
    void enter(Mode mode);
    void start_transmission();
    void attempt();
    void attempt_done(bool acknowledged);
    void tx_after(Cycles at, std::function<void()> action);
    void cancel_transmission();
    Cycles cycles_of(double seconds) const;

    Pin ce_pin_, irq_;
    RegisterBlock block_;
    std::array<Register*, 0x20> regs_{};
    std::array<std::array<std::uint8_t, 5>, 3> long_addresses_{};  // RX_ADDR_P0, RX_ADDR_P1, TX_ADDR

    // The command under way while CSN is low.
    std::optional<std::uint8_t> command_;
    std::vector<std::uint8_t> data_;

    Mode mode_ = Mode::power_down;
    Scheduler::Id mode_event_ = 0;
    bool ce_ = false;
    struct TxEntry {
        int pid;
        std::vector<std::uint8_t> payload;
    };
    std::deque<TxEntry> tx_fifo_;
    int next_pid_ = 0;
    struct RxEntry {
        int pipe;
        std::vector<std::uint8_t> payload;
    };
    std::deque<RxEntry> rx_fifo_;
    bool reuse_ = false;
    bool transmitting_ = false;  // a frame and its acknowledge or retransmissions under way
    Scheduler::Id tx_event_ = 0;
    Cycles tx_event_at_ = 0, settled_at_ = 0;  // when the pending transmit and settling events fall due
    Cycles attempt_at_ = 0;                     // start of the frame on the air
    int acks_heard_ = 0;                        // acknowledges that came back for it (two or more collide)
    Cycles rx_since_ = 0;                       // when the chip last began to listen
    int retries_ = 0;
    std::array<std::optional<std::pair<int, std::vector<std::uint8_t>>>, 6> last_pid_;  // duplicate detection
    RadioAir* air_ = nullptr;
    std::vector<Received> received_;
    std::size_t refused_ = 0, duplicates_ = 0, unknown_commands_ = 0, frames_sent_ = 0, cancelled_ = 0, ack_collisions_ = 0;
    Cycles reset_ends_ = 0;
    bool deaf_ = false;  // this CSN low phase began during the power-on reset
    std::size_t commands_ignored_ = 0, writes_outside_standby_ = 0;
    std::array<std::size_t, 0x20> writes_outside_standby_at_{};
    std::optional<Cycles> first_command_, first_rx_;
};

// A transceiver at the far end of the air, set up as the radio examples set theirs up: channel
// 10, 1 Mbit/s, address 01 02 03, one-byte CRC, auto-acknowledge with 3 retransmissions 250 us
// apart. It listens all the time (unless told not to) and acknowledges every frame to its address.
class RadioPeer : public BoardPart, public RadioAir {
public:
    RadioPeer(Board& board, std::string name, Nrf24l01& radio);

    // Sends one packet now (queued behind one still being sent), retransmitting until the chip
    // acknowledges it or the retransmissions run out.
    void send(std::vector<std::uint8_t> payload);

    struct Heard {
        RadioFrame frame;
        bool acknowledged;
    };
    const std::vector<Heard>& heard() const { return heard_; }
    struct Sent {
        Cycles at;
        std::vector<std::uint8_t> payload;
        int attempts;
        bool acknowledged;
    };
    const std::vector<Sent>& sent() const { return sent_; }

    // From the chip: a frame it put on the air. Returns true when this peer acknowledges it.
    bool transmit(const RadioFrame& frame) override;
    bool carrier_on(int channel) const override { return carrier_ && carrier_channel_ == channel; }

    // Script: "send 01 00 ..." (hex bytes), "listen on|off", "channel <n>", "address 01 02 03",
    // "rate 1M|2M", "crc 0|1|2", "carrier <channel>|off".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;
    // "air <name> heard <i> at <s> ch 10 addr 010203 pid 1 ack yes payload 01 00 ...", then
    // "air <name> sent <i> at <s> attempts 1 ack yes payload ...".
    void report(std::ostream& out) const override;

private:
    void next();
    void attempt(int number);
    Nrf24l01& radio_;
    int channel_ = 10, rate_kbps_ = 1000, crc_bytes_ = 1, pid_ = 0;
    std::vector<std::uint8_t> address_{0x01, 0x02, 0x03};
    bool listening_ = true, carrier_ = false, busy_ = false;
    int carrier_channel_ = 0;
    std::deque<std::vector<std::uint8_t>> queue_;
    std::vector<Heard> heard_;
    std::vector<Sent> sent_;
};

}  // namespace sim
