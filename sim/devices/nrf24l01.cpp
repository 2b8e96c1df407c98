// The nRF24L01 transceiver and the scripted peer at the far end of the air.
#include "sim/devices/nrf24l01.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace sim {

namespace {

// Commands.
constexpr std::uint8_t R_RX_PAYLOAD = 0x61, W_TX_PAYLOAD = 0xA0, FLUSH_TX = 0xE1, FLUSH_RX = 0xE2,
                       REUSE_TX_PL = 0xE3, NOP = 0xFF;

// CONFIG bits.
constexpr std::uint32_t MASK_IRQS = 0x70, EN_CRC = 0x08, CRCO = 0x04, PWR_UP = 0x02, PRIM_RX = 0x01;
// STATUS bits.
constexpr std::uint32_t RX_DR = 0x40, TX_DS = 0x20, MAX_RT = 0x10, TX_FULL = 0x01;
// RF_SETUP bits.
constexpr std::uint32_t PLL_LOCK = 0x10, RF_DR = 0x08;

constexpr std::size_t FIFO_DEPTH = 3, PAYLOAD_MAX = 32;

// Datasheet timings: Tpd2stby (power down to standby) and Tstby2a (standby to RX or TX).
constexpr double START_UP = 1.5e-3, SETTLE = 130e-6;
constexpr double MAX_SCK = 8e6;  // SI taken on rising SCK edges, SO changed on falling ones

// Register map: address, power-on value, the bits a W_REGISTER changes. STATUS flags are cleared
// by writing 1; RX_P_NO, TX_FULL, OBSERVE_TX, CD and FIFO_STATUS follow the chip's state. The
// five-byte address registers (RX_ADDR_P0, RX_ADDR_P1, TX_ADDR) are kept apart.
const std::vector<RegisterSpec> register_map = {
    {"CONFIG", 0x00, 0x08, 0x7F, 0, false},      // MASK_RX_DR MASK_TX_DS MASK_MAX_RT EN_CRC CRCO PWR_UP PRIM_RX
    {"EN_AA", 0x01, 0x3F, 0x3F, 0, false},       // auto-acknowledge, pipes 5-0
    {"EN_RXADDR", 0x02, 0x03, 0x3F, 0, false},   // receive pipes 5-0
    {"SETUP_AW", 0x03, 0x03, 0x03, 0, false},    // 1: 3 bytes, 2: 4 bytes, 3: 5 bytes
    {"SETUP_RETR", 0x04, 0x03, 0xFF, 0, false},  // ARD[7:4] (250 us steps) ARC[3:0]
    {"RF_CH", 0x05, 0x02, 0x7F, 0, false},
    {"RF_SETUP", 0x06, 0x0F, 0x1F, 0, false},    // PLL_LOCK RF_DR RF_PWR[2:1] LNA_HCURR
    {"STATUS", 0x07, 0x0E, 0x00, 0, false},      // RX_DR TX_DS MAX_RT (write 1 to clear) RX_P_NO[3:1] TX_FULL
    {"OBSERVE_TX", 0x08, 0x00, 0x00, 0, false},  // PLOS_CNT[7:4] ARC_CNT[3:0]
    {"CD", 0x09, 0x00, 0x00, 0, false},          // carrier detect
    {"RX_ADDR_P2", 0x0C, 0xC3, 0xFF, 0, false},  // P2-P5: the least significant byte; the rest is P1's
    {"RX_ADDR_P3", 0x0D, 0xC4, 0xFF, 0, false},
    {"RX_ADDR_P4", 0x0E, 0xC5, 0xFF, 0, false},
    {"RX_ADDR_P5", 0x0F, 0xC6, 0xFF, 0, false},
    {"RX_PW_P0", 0x11, 0x00, 0x3F, 0, false},    // payload width 0-32, 0: pipe not used
    {"RX_PW_P1", 0x12, 0x00, 0x3F, 0, false},
    {"RX_PW_P2", 0x13, 0x00, 0x3F, 0, false},
    {"RX_PW_P3", 0x14, 0x00, 0x3F, 0, false},
    {"RX_PW_P4", 0x15, 0x00, 0x3F, 0, false},
    {"RX_PW_P5", 0x16, 0x00, 0x3F, 0, false},
    {"FIFO_STATUS", 0x17, 0x11, 0x00, 0, false}, // TX_REUSE TX_FULL TX_EMPTY | RX_FULL RX_EMPTY
    {"DYNPD", 0x1C, 0x00, 0x3F, 0, false},
    {"FEATURE", 0x1D, 0x00, 0x07, 0, false},
};
constexpr std::array<std::uint8_t, 5> ADDR_P0_RESET{0xE7, 0xE7, 0xE7, 0xE7, 0xE7},
    ADDR_P1_RESET{0xC2, 0xC2, 0xC2, 0xC2, 0xC2}, TX_ADDR_RESET{0xE7, 0xE7, 0xE7, 0xE7, 0xE7};

std::string hex(const std::vector<std::uint8_t>& bytes, const char* separator) {
    std::string text;
    char b[4];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(b, sizeof b, "%02X", bytes[i]);
        if (i) text += separator;
        text += b;
    }
    return text;
}

std::string seconds_text(const Chip& chip, Cycles at) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9f", chip.seconds(at));
    return text;
}

double ack_seconds(const RadioFrame& frame) {
    RadioFrame ack = frame;
    ack.payload.clear();
    return ack.seconds();
}

}  // namespace

double RadioFrame::seconds() const {
    const double bits = 8 + 8.0 * address.size() + 9 + 8.0 * payload.size() + 8.0 * crc_bytes;
    return bits / (rate_kbps * 1000.0);
}

// ---- nRF24L01 ----------------------------------------------------------------------------------

Nrf24l01::Nrf24l01(Board& board, std::string name, Pin csn, Pin ce, Pin irq)
    : SpiDevice(board, std::move(name), csn), ce_pin_(ce), irq_(irq), block_("nRF24L01", 0) {
    for (const RegisterSpec& spec : register_map) regs_[spec.offset] = &block_.add(spec);
    long_addresses_ = {ADDR_P0_RESET, ADDR_P1_RESET, TX_ADDR_RESET};
    ce_ = board.pins().level(ce);
    board.pins().on_change(ce, [this](bool level, Cycles) { ce_changed(level); });
    reset_ends_ = board.chip().now() + cycles_of(power_on_reset_seconds);
    update_irq();
    // MOSI is taken on rising edges and MISO changes on falling ones, SCK idling low. Whether
    // MISO also moves on a falling edge before the first rising one (SCK idling high) the data
    // sheet does not say; taken as yes, so that with SCK idling high the first bit is lost.
    clocked({SckEdge::rising, SckEdge::falling, MAX_SCK, true});
}

const char* Nrf24l01::to_string(Mode mode) {
    switch (mode) {
        case Mode::power_down: return "power-down";
        case Mode::start_up: return "start-up";
        case Mode::standby_1: return "standby-1";
        case Mode::standby_2: return "standby-2";
        case Mode::rx_settling: return "rx-settling";
        case Mode::rx: return "rx";
        case Mode::tx_settling: return "tx-settling";
        case Mode::tx: return "tx";
    }
    return "?";
}

Register& Nrf24l01::r(std::uint8_t address) { return *regs_[address]; }
const Register& Nrf24l01::r(std::uint8_t address) const { return *regs_[address]; }

const char* Nrf24l01::register_name(std::uint8_t address) const {
    if (address == RX_ADDR_P0) return "RX_ADDR_P0";
    if (address == RX_ADDR_P1) return "RX_ADDR_P1";
    if (address == TX_ADDR) return "TX_ADDR";
    return address < regs_.size() && regs_[address] ? r(address).spec().name : "reserved";
}

bool Nrf24l01::is_address_register(std::uint8_t address) const {
    return address == RX_ADDR_P0 || address == RX_ADDR_P1 || address == TX_ADDR;
}

std::array<std::uint8_t, 5> Nrf24l01::address_register(std::uint8_t address) const {
    if (address == RX_ADDR_P0) return long_addresses_[0];
    if (address == RX_ADDR_P1) return long_addresses_[1];
    if (address == TX_ADDR) return long_addresses_[2];
    throw std::invalid_argument("not a five-byte address register");
}

std::uint8_t Nrf24l01::status() const {
    const std::uint32_t pipe = rx_fifo_.empty() ? 7 : static_cast<std::uint32_t>(rx_fifo_.front().pipe);
    const std::uint32_t full = tx_fifo_.size() >= FIFO_DEPTH ? TX_FULL : 0;
    return static_cast<std::uint8_t>((r(STATUS).value() & (RX_DR | TX_DS | MAX_RT)) | pipe << 1 | full);
}

std::uint8_t Nrf24l01::fifo_status() const {
    std::uint8_t v = 0;
    if (reuse_) v |= 0x40;
    if (tx_fifo_.size() >= FIFO_DEPTH) v |= 0x20;
    if (tx_fifo_.empty()) v |= 0x10;
    if (rx_fifo_.size() >= FIFO_DEPTH) v |= 0x02;
    if (rx_fifo_.empty()) v |= 0x01;
    return v;
}

std::uint8_t Nrf24l01::reg(std::uint8_t address) const {
    if (address == STATUS) return status();
    if (address == FIFO_STATUS) return fifo_status();
    if (address == CD) return (mode_ == Mode::rx && air_ && air_->carrier_on(static_cast<int>(r(RF_CH).value()))) ? 1 : 0;
    if (address < regs_.size() && regs_[address]) return static_cast<std::uint8_t>(r(address).value());
    if (is_address_register(address)) return address_register(address)[0];
    return 0;  // reserved
}

bool Nrf24l01::carrier() const {
    return r(RF_SETUP).test(PLL_LOCK) && r(CONFIG).test(PWR_UP) && !r(CONFIG).test(PRIM_RX) && ce_;
}

// Data bytes of R_REGISTER: a register's contents, then 0x00 past its width.
std::uint8_t Nrf24l01::read_byte(std::uint8_t address, std::size_t index) {
    if (is_address_register(address)) return index < 5 ? address_register(address)[index] : 0x00;
    return index == 0 ? reg(address) : 0x00;
}

std::uint8_t Nrf24l01::exchange(std::uint8_t mosi, const SpiClock&) {
    // In its power-on reset the chip takes no command and leaves MISO undriven (read as 0).
    if (!deaf_ && in_reset()) deaf_ = true;
    if (deaf_) {
        if (!command_) ++commands_ignored_;
        command_ = mosi;
        return 0x00;
    }
    if (!command_) {
        if (!first_command_) first_command_ = board_.chip().now();
        command_ = mosi;
        return status();  // STATUS shifts out while the command shifts in
    }
    const std::size_t index = data_.size();
    data_.push_back(mosi);
    const std::uint8_t command = *command_;
    if (command < 0x20) return read_byte(command & 0x1F, index);
    if (command == R_RX_PAYLOAD)
        return (!rx_fifo_.empty() && index < rx_fifo_.front().payload.size()) ? rx_fifo_.front().payload[index] : 0x00;
    return 0x00;
}

void Nrf24l01::select() {
    command_.reset();
    data_.clear();
    deaf_ = in_reset();
}

// A command takes effect when CSN rises; one cut short after its command byte does nothing.
void Nrf24l01::deselect() {
    if (command_ && !deaf_) command_done();
    command_.reset();
    data_.clear();
    deaf_ = false;
}

bool Nrf24l01::in_reset() const { return board_.chip().now() < reset_ends_; }

void Nrf24l01::command_done() {
    const std::uint8_t command = *command_;
    if (command < 0x20) return;
    if (command < 0x40) {
        if (data_.empty()) return;
        check_write_mode(command & 0x1F, data_);
        write_register(command & 0x1F, data_);
        return;
    }
    switch (command) {
        case R_RX_PAYLOAD:
            if (!data_.empty() && !rx_fifo_.empty()) rx_fifo_.pop_front();
            break;
        case W_TX_PAYLOAD:
            if (data_.empty() || tx_fifo_.size() >= FIFO_DEPTH) break;  // nothing to push, or the FIFO is full
            if (data_.size() > PAYLOAD_MAX) data_.resize(PAYLOAD_MAX);
            next_pid_ = (next_pid_ + 1) & 3;  // a new packet from SPI gets a new identity
            tx_fifo_.push_back({next_pid_, data_});
            reuse_ = false;
            settle();  // standby-II with CE high goes on to transmit
            break;
        case FLUSH_TX:
            tx_fifo_.clear();
            reuse_ = false;
            cancel_transmission();
            break;
        case FLUSH_RX:
            rx_fifo_.clear();
            break;
        case REUSE_TX_PL:
            reuse_ = true;
            settle();
            break;
        case NOP:
            break;
        default:
            ++unknown_commands_;
    }
    update_irq();
}

// W_REGISTER is for power-down and standby. Elsewhere (RX, TX and their settling) every write is
// counted; clearing STATUS flags (the datasheet's own way of handling a packet in RX), rewriting a
// value unchanged, the interrupt masks and powering down are harmless there. Any other change
// reconfigures the radio path while it is in use, which the chip does not support.
void Nrf24l01::check_write_mode(std::uint8_t address, const std::vector<std::uint8_t>& data) {
    switch (mode_) {
        case Mode::power_down:
        case Mode::start_up:  // the oscillator starting: the registers are as in power-down
        case Mode::standby_1:
        case Mode::standby_2: return;
        default: break;
    }
    ++writes_outside_standby_;
    ++writes_outside_standby_at_[address];
    if (address == STATUS) return;
    bool changes = false;
    if (is_address_register(address)) {
        const std::array<std::uint8_t, 5> now = address_register(address);
        for (std::size_t i = 0; i < data.size() && i < now.size(); ++i) changes = changes || data[i] != now[i];
    } else {
        if (address >= regs_.size() || !regs_[address]) return;  // reserved
        const Register& reg = r(address);
        const std::uint32_t written = (reg.value() & ~reg.spec().writable) | (data[0] & reg.spec().writable);
        std::uint32_t changed = reg.value() ^ written;
        if (address == CONFIG) changed = (written & PWR_UP) ? changed & ~MASK_IRQS : 0;
        changes = changed != 0;
    }
    if (changes)
        board_.chip().fault(name() + ": W_REGISTER changes " + register_name(address) + " in " + to_string(mode_) +
                            " mode; the chip takes register writes in power-down and standby only");
}

void Nrf24l01::write_register(std::uint8_t address, const std::vector<std::uint8_t>& data) {
    if (is_address_register(address)) {
        auto& target = long_addresses_[address == RX_ADDR_P0 ? 0 : address == RX_ADDR_P1 ? 1 : 2];
        for (std::size_t i = 0; i < data.size() && i < target.size(); ++i) target[i] = data[i];
        return;
    }
    if (address >= regs_.size() || !regs_[address]) return;  // reserved
    Register& reg = r(address);
    if (address == STATUS) {
        reg.hw_clear(data[0] & (RX_DR | TX_DS | MAX_RT));
        update_irq();
        settle();  // clearing MAX_RT lets a waiting packet go
        return;
    }
    const std::uint32_t writable = reg.spec().writable;
    reg.hw_write((reg.value() & ~writable) | (data[0] & writable));
    if (address == RF_CH) r(OBSERVE_TX).hw_clear(0xF0);  // a new channel restarts the lost-packet count
    if (address == CONFIG) {
        update_irq();
        settle();
    }
}

void Nrf24l01::set_status_flags(std::uint8_t flags) {
    r(STATUS).hw_set(flags);
    update_irq();
}

// IRQ is active low while a flag is set that CONFIG does not mask.
void Nrf24l01::update_irq() {
    const std::uint32_t pending = r(STATUS).value() & MASK_IRQS & ~(r(CONFIG).value() & MASK_IRQS);
    board_.pins().drive(irq_, pending ? Drive::low : Drive::high);
}

int Nrf24l01::address_width() const {
    const std::uint32_t code = r(SETUP_AW).value() & 3;
    return code == 0 ? 0 : static_cast<int>(code) + 2;  // code 0 is illegal
}

// CRC is forced on while any pipe has auto-acknowledge.
int Nrf24l01::crc_bytes() const {
    if (!r(CONFIG).test(EN_CRC) && (r(EN_AA).value() & 0x3F) == 0) return 0;
    return r(CONFIG).test(CRCO) ? 2 : 1;
}

int Nrf24l01::rate_kbps() const { return r(RF_SETUP).test(RF_DR) ? 2000 : 1000; }

Cycles Nrf24l01::cycles_of(double seconds) const { return board_.chip().cycles(seconds); }

void Nrf24l01::ce_changed(bool level) {
    ce_ = level;
    settle();
}

void Nrf24l01::enter(Mode mode) {
    if (mode_event_ && board_.chip().clock().pending(mode_event_)) board_.chip().clock().cancel(mode_event_);
    mode_event_ = 0;
    mode_ = mode;
}

// Where PWR_UP, PRIM_RX and CE lead from the present mode.
void Nrf24l01::settle() {
    const bool powered = r(CONFIG).test(PWR_UP), prim_rx = r(CONFIG).test(PRIM_RX);
    if (!powered) {
        cancel_transmission();
        if (mode_ != Mode::power_down) enter(Mode::power_down);
        return;
    }
    if (mode_ == Mode::power_down) {
        enter(Mode::start_up);
        mode_event_ = board_.chip().clock().after(cycles_of(START_UP), [this] {
            mode_event_ = 0;
            mode_ = Mode::standby_1;
            settle();
        });
        return;
    }
    if (mode_ == Mode::start_up || transmitting_) return;
    // Once started, the settling into TX goes on to send one packet even if CE falls.
    if (mode_ == Mode::tx_settling && !prim_rx) return;
    if (!ce_) {
        if (mode_ != Mode::standby_1) enter(Mode::standby_1);
        return;
    }
    if (prim_rx) {
        if (mode_ == Mode::rx || mode_ == Mode::rx_settling) return;
        enter(Mode::rx_settling);
        mode_event_ = board_.chip().clock().after(cycles_of(SETTLE), [this] {
            mode_event_ = 0;
            mode_ = Mode::rx;
            rx_since_ = board_.chip().now();
            if (!first_rx_) first_rx_ = board_.chip().now();
        });
        return;
    }
    if (!tx_fifo_.empty() && !r(STATUS).test(MAX_RT)) {
        enter(Mode::tx_settling);
        settled_at_ = board_.chip().now() + cycles_of(SETTLE);
        mode_event_ = board_.chip().clock().at(settled_at_, [this] {
            mode_event_ = 0;
            start_transmission();
        });
        return;
    }
    if (mode_ != Mode::standby_2) enter(Mode::standby_2);
}

void Nrf24l01::start_transmission() {
    if (tx_fifo_.empty() || r(STATUS).test(MAX_RT)) {
        mode_ = ce_ ? Mode::standby_2 : Mode::standby_1;
        settle();
        return;
    }
    mode_ = Mode::tx;
    transmitting_ = true;
    retries_ = 0;
    r(OBSERVE_TX).hw_clear(0x0F);
    attempt();
}

// One frame on the air. With auto-acknowledge on pipe 0 the chip then listens on RX_ADDR_P0 for
// the acknowledge, which is in 130 us (the receiver's turnaround) and an acknowledge frame after
// the end of the frame if any receiver sent one; without it the packet counts as sent when the
// frame ends. A missing acknowledge makes the chip wait out ARD, from the end of the frame. Two
// receivers on the address both acknowledge, at the same moment after the same turnaround: on
// the air their frames collide, and the chip hears no acknowledge.
void Nrf24l01::attempt() {
    const TxEntry& head = tx_fifo_.front();
    RadioFrame frame;
    frame.at = board_.chip().now();
    frame.channel = static_cast<int>(r(RF_CH).value());
    frame.rate_kbps = rate_kbps();
    frame.address.assign(long_addresses_[2].begin(), long_addresses_[2].begin() + address_width());
    frame.crc_bytes = crc_bytes();
    frame.pid = head.pid;
    frame.payload = head.payload;
    ++frames_sent_;
    attempt_at_ = frame.at;
    acks_heard_ = air_ && air_->transmit(frame) ? 1 : 0;
    if (!r(EN_AA).test(0x01)) {
        tx_after(attempt_at_ + cycles_of(frame.seconds()), [this] { attempt_done(true); });
        return;
    }
    const double ack_due = frame.seconds() + SETTLE + ack_seconds(frame);
    tx_after(attempt_at_ + cycles_of(ack_due), [this, frame] {
        const bool listening = r(EN_RXADDR).test(0x01) && std::equal(frame.address.begin(), frame.address.end(), long_addresses_[0].begin());
        if (listening && acks_heard_ == 1) {
            attempt_done(true);
            return;
        }
        if (listening && acks_heard_ > 1) ++ack_collisions_;
        const double ard = 250e-6 * (((r(SETUP_RETR).value() >> 4) & 0x0F) + 1);
        tx_after(attempt_at_ + cycles_of(frame.seconds() + ard), [this] { attempt_done(false); });
    });
}

void Nrf24l01::tx_after(Cycles at, std::function<void()> action) {
    tx_event_at_ = at;
    tx_event_ = board_.chip().clock().at(at, [this, action = std::move(action)] {
        tx_event_ = 0;
        action();
    });
}

void Nrf24l01::acknowledge(Cycles frame_at) {
    if (transmitting_ && frame_at == attempt_at_) ++acks_heard_;
}

Cycles Nrf24l01::next_frame_at() const {
    if (transmitting_) return tx_event_at_;
    if (mode_ == Mode::tx_settling) return settled_at_;
    return board_.chip().now() + cycles_of(SETTLE);  // settling into TX comes first
}

void Nrf24l01::attempt_done(bool acknowledged) {
    if (!acknowledged && retries_ < static_cast<int>(r(SETUP_RETR).value() & 0x0F)) {
        ++retries_;
        r(OBSERVE_TX).hw_write((r(OBSERVE_TX).value() & 0xF0) | static_cast<std::uint32_t>(retries_));
        attempt();
        return;
    }
    transmitting_ = false;
    if (acknowledged) {
        if (!reuse_) tx_fifo_.pop_front();
        set_status_flags(TX_DS);
    } else {
        // The packet stays in the FIFO; nothing more is sent until MAX_RT is cleared.
        const std::uint32_t lost = r(OBSERVE_TX).value() >> 4;
        if (lost < 15) r(OBSERVE_TX).hw_write((lost + 1) << 4 | (r(OBSERVE_TX).value() & 0x0F));
        set_status_flags(MAX_RT);
    }
    mode_ = Mode::tx;
    // CE still high and more to send: on to the next packet; otherwise standby.
    if (ce_ && !r(CONFIG).test(PRIM_RX) && !tx_fifo_.empty() && !r(STATUS).test(MAX_RT)) {
        start_transmission();
        return;
    }
    mode_ = ce_ ? Mode::standby_2 : Mode::standby_1;
    settle();
}

// FLUSH_TX or power-down while a packet is under way: the model drops the packet with whatever
// retransmissions were left and sets no flag. (The datasheet does not say what the chip does.)
void Nrf24l01::cancel_transmission() {
    if (tx_event_ && board_.chip().clock().pending(tx_event_)) board_.chip().clock().cancel(tx_event_);
    tx_event_ = 0;
    if (!transmitting_) return;
    transmitting_ = false;
    mode_ = ce_ ? Mode::standby_2 : Mode::standby_1;
    ++cancelled_;
}

// A frame reaches this chip: it must have been listening since the frame began, on the same
// channel, rate, address width and CRC, to an enabled pipe of that address whose width is the
// payload's.
bool Nrf24l01::receive(const RadioFrame& frame) {
    if (mode_ != Mode::rx || rx_since_ > frame.at) return false;
    const int width = address_width();
    if (frame.channel != static_cast<int>(r(RF_CH).value()) || frame.rate_kbps != rate_kbps() ||
        frame.crc_bytes != crc_bytes() || static_cast<int>(frame.address.size()) != width)
        return false;
    for (int pipe = 0; pipe < 6; ++pipe) {
        if (!r(EN_RXADDR).test(1u << pipe)) continue;
        std::array<std::uint8_t, 5> address = long_addresses_[pipe == 0 ? 0 : 1];
        if (pipe >= 2) address[0] = static_cast<std::uint8_t>(r(static_cast<std::uint8_t>(0x0A + pipe)).value());
        if (!std::equal(frame.address.begin(), frame.address.end(), address.begin())) continue;
        const std::uint32_t payload_width = r(static_cast<std::uint8_t>(RX_PW_P0 + pipe)).value();
        if (payload_width == 0 || payload_width != frame.payload.size()) return false;
        const bool auto_ack = r(EN_AA).test(1u << pipe);
        if (rx_fifo_.size() >= FIFO_DEPTH) {
            ++refused_;  // no room: dropped, and not acknowledged
            return false;
        }
        // A retransmission of a packet already taken (same identity and contents) is
        // acknowledged again but not stored twice.
        if (auto_ack && last_pid_[pipe] && last_pid_[pipe]->first == frame.pid && last_pid_[pipe]->second == frame.payload) {
            ++duplicates_;
            return true;
        }
        last_pid_[pipe] = std::make_pair(frame.pid, frame.payload);
        rx_fifo_.push_back({pipe, frame.payload});
        received_.push_back({board_.chip().now(), pipe, frame.payload});
        set_status_flags(RX_DR);
        return auto_ack;
    }
    return false;
}

void Nrf24l01::report(std::ostream& out) const {
    char line[256];
    std::snprintf(line, sizeof line,
                  "nrf24l01 %s mode %s ce %d config %02X en-aa %02X en-rxaddr %02X setup-aw %02X setup-retr %02X "
                  "rf-ch %u rf-setup %02X status %02X observe-tx %02X rx-pw-p0 %u\n",
                  name().c_str(), to_string(mode_), ce_ ? 1 : 0, reg(CONFIG), reg(EN_AA), reg(EN_RXADDR), reg(SETUP_AW),
                  reg(SETUP_RETR), reg(RF_CH), reg(RF_SETUP), status(), reg(OBSERVE_TX), reg(RX_PW_P0));
    out << line;
    auto bytes = [](const std::array<std::uint8_t, 5>& a) { return std::vector<std::uint8_t>(a.begin(), a.end()); };
    out << "nrf24l01 " << name() << " addresses rx-addr-p0 " << hex(bytes(long_addresses_[0]), "") << " rx-addr-p1 "
        << hex(bytes(long_addresses_[1]), "") << " tx-addr " << hex(bytes(long_addresses_[2]), "") << "\n";
    for (std::size_t i = 0; i < received_.size(); ++i)
        out << "nrf24l01 " << name() << " received " << i << " at " << seconds_text(board_.chip(), received_[i].at)
            << " pipe " << received_[i].pipe << " payload " << hex(received_[i].payload, " ") << "\n";
    out << "nrf24l01 " << name() << " counts frames-sent " << frames_sent_ << " received " << received_.size()
        << " refused " << refused_ << " duplicates " << duplicates_ << " cancelled " << cancelled_ << " unknown-commands "
        << unknown_commands_ << " tx-fifo " << tx_fifo_.size() << " rx-fifo " << rx_fifo_.size() << " ack-collisions "
        << ack_collisions_ << "\n";
    auto at = [this](const std::optional<Cycles>& when) { return when ? seconds_text(board_.chip(), *when) : std::string("-"); };
    out << "nrf24l01 " << name() << " start-up reset-ends " << seconds_text(board_.chip(), reset_ends_)
        << " commands-ignored " << commands_ignored_ << " first-command " << at(first_command_) << " first-rx "
        << at(first_rx_) << "\n";
    out << "nrf24l01 " << name() << " writes-outside-standby " << writes_outside_standby_;
    for (std::size_t a = 0; a < writes_outside_standby_at_.size(); ++a) {
        if (!writes_outside_standby_at_[a]) continue;
        out << ' ' << register_name(static_cast<std::uint8_t>(a)) << ' ' << writes_outside_standby_at_[a];
    }
    out << "\n";
}

// ---- The peer at the far end of the air --------------------------------------------------------

RadioPeer::RadioPeer(Board& board, std::string name, Nrf24l01& radio) : BoardPart(board, std::move(name)), radio_(radio) {
    radio_.connect(this);
}

void RadioPeer::send(std::vector<std::uint8_t> payload) {
    queue_.push_back(std::move(payload));
    if (!busy_) next();
}

void RadioPeer::next() {
    if (queue_.empty()) {
        busy_ = false;
        return;
    }
    busy_ = true;
    pid_ = (pid_ + 1) & 3;
    sent_.push_back({board_.chip().now(), std::move(queue_.front()), 0, false});
    queue_.pop_front();
    attempt(1);
}

// Up to 1 + 3 attempts, 250 us from the end of one to the start of the next.
void RadioPeer::attempt(int number) {
    Sent& packet = sent_.back();
    RadioFrame frame{board_.chip().now(), channel_, rate_kbps_, address_, crc_bytes_, pid_, packet.payload};
    packet.attempts = number;
    const bool acked = radio_.receive(frame);
    Scheduler& clock = board_.chip().clock();
    if (acked) {
        packet.acknowledged = true;
        clock.after(board_.chip().cycles(frame.seconds() + 130e-6 + ack_seconds(frame)), [this] { next(); });
    } else if (number < 4) {
        clock.after(board_.chip().cycles(frame.seconds() + 250e-6), [this, number] { attempt(number + 1); });
    } else {
        clock.after(board_.chip().cycles(frame.seconds() + 250e-6), [this] { next(); });
    }
}

bool RadioPeer::transmit(const RadioFrame& frame) {
    const bool ours = listening_ && frame.channel == channel_ && frame.rate_kbps == rate_kbps_ &&
                      frame.crc_bytes == crc_bytes_ && frame.address == address_;
    heard_.push_back({frame, ours});
    return ours;
}

bool RadioPeer::handle(const std::string& action, const std::vector<std::string>& args) {
    auto number = [&](std::size_t i) {
        if (i >= args.size()) throw std::invalid_argument(name() + " " + action + ": value missing");
        return std::stoi(args[i], nullptr, 0);
    };
    auto bytes = [&] {
        std::vector<std::uint8_t> b;
        for (const std::string& a : args) b.push_back(static_cast<std::uint8_t>(std::stoul(a, nullptr, 16)));
        return b;
    };
    if (action == "send") send(bytes());
    else if (action == "listen") listening_ = !args.empty() && args[0] == "on";
    else if (action == "channel") channel_ = number(0);
    else if (action == "address") address_ = bytes();
    else if (action == "rate") rate_kbps_ = (!args.empty() && args[0] == "2M") ? 2000 : 1000;
    else if (action == "crc") crc_bytes_ = number(0);
    else if (action == "carrier") {
        carrier_ = !args.empty() && args[0] != "off";
        if (carrier_) carrier_channel_ = number(0);
    } else
        return false;
    return true;
}

void RadioPeer::report(std::ostream& out) const {
    for (std::size_t i = 0; i < heard_.size(); ++i) {
        const RadioFrame& f = heard_[i].frame;
        out << "air " << name() << " heard " << i << " at " << seconds_text(board_.chip(), f.at) << " ch " << f.channel
            << " rate " << f.rate_kbps << " addr " << hex(f.address, "") << " crc " << f.crc_bytes << " pid " << f.pid
            << " ack " << (heard_[i].acknowledged ? "yes" : "no") << " payload " << hex(f.payload, " ") << "\n";
    }
    for (std::size_t i = 0; i < sent_.size(); ++i)
        out << "air " << name() << " sent " << i << " at " << seconds_text(board_.chip(), sent_[i].at) << " attempts "
            << sent_[i].attempts << " ack " << (sent_[i].acknowledged ? "yes" : "no") << " payload "
            << hex(sent_[i].payload, " ") << "\n";
}

}  // namespace sim
