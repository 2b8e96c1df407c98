// UART model. UART1 at 0xBF806000, UART2 at 0xBF806200; the peripheral clock is the crystal
// (no PLL, FPBDIV = 1 in every image), so one virtual cycle is one baud-rate generator clock.
#include "sim/uart.h"

#include <cstdio>

namespace sim {

namespace {

// UxMODE bits
constexpr std::uint32_t STSEL = 1u << 0, PDSEL = 3u << 1, BRGH = 1u << 3, RXINV = 1u << 4, ABAUD = 1u << 5,
                        LPBACK = 1u << 6, WAKE = 1u << 7, UEN = 3u << 8, IREN = 1u << 12, ON = 1u << 15;
// UxSTA bits
constexpr std::uint32_t URXDA = 1u << 0, OERR = 1u << 1, FERR = 1u << 2, RIDLE = 1u << 4, TRMT = 1u << 8,
                        UTXBF = 1u << 9, UTXEN = 1u << 10, URXEN = 1u << 12, UTXINV = 1u << 13;

struct Instance {
    const char* name;
    std::uint32_t base;
    const char* registers[5];
    PinSelect::Output tx;
    PinSelect::Input rx;
};
const Instance instances[] = {
    {"UART1", 0xBF806000, {"U1MODE", "U1STA", "U1TXREG", "U1RXREG", "U1BRG"}, PinSelect::Output::U1TX, PinSelect::Input::U1RX},
    {"UART2", 0xBF806200, {"U2MODE", "U2STA", "U2TXREG", "U2RXREG", "U2BRG"}, PinSelect::Output::U2TX, PinSelect::Input::U2RX},
};

bool fell(std::uint32_t old_value, std::uint32_t new_value, std::uint32_t bit) { return (old_value & bit) && !(new_value & bit); }

}  // namespace

UartModel::UartModel(Chip& chip, int instance)
    : chip_(chip),
      pps_(chip.get<PinSelect>()),
      name_(instances[instance - 1].name),
      tx_function_(instances[instance - 1].tx),
      rx_function_(instances[instance - 1].rx),
      transmitter_(chip.clock(),
                   [this](bool level) {
                       tx_level_ = level;
                       drive_tx_pin();
                   }),
      receiver_(
          chip.clock(), [this] { return pps_.input_level(rx_function_, true) != mode_->test(RXINV); },
          [this](const SerialFrame& frame) { frame_received(frame); }) {
    const Instance& in = instances[instance - 1];
    auto& regs = chip.block(in.name, in.base,
                            {
                                // name            offset reset         writable    clear-only aliases
                                {in.registers[0], 0x00, 0x00000000, 0x0000BBFF},
                                {in.registers[1], 0x10, TRMT | RIDLE, 0x01FFFCE2, OERR},
                                {in.registers[2], 0x20, 0x00000000, 0x000001FF, 0, false},
                                {in.registers[3], 0x30, 0x00000000, 0x00000000, 0, false},
                                {in.registers[4], 0x40, 0x00000000, 0x0000FFFF},
                            })
                      .registers();
    mode_ = regs[0].get();
    sta_ = regs[1].get();
    Register* txreg = regs[2].get();
    Register* rxreg = regs[3].get();
    brg_ = regs[4].get();

    // UxMODE: ON 15, SIDL 13, IREN 12, RTSMD 11, UEN 9:8, WAKE 7, LPBACK 6, ABAUD 5, RXINV 4,
    // BRGH 3, PDSEL 2:1, STSEL 0 (bits 14 and 10 unimplemented). ON 1 -> 0 aborts both
    // directions, empties the FIFOs and the overrun, and gives the pins back to the port.
    // RXINV inverts the RX input; BRGH picks 4 instead of 16 clocks per bit.
    mode_->on_write = [this](std::uint32_t old_value, std::uint32_t new_value) {
        if (fell(old_value, new_value, ON)) {
            reset_transmitter();
            reset_receiver();
            sta_->hw_clear(OERR);
        }
        if (new_value & ON) check_line_format();
        drive_tx_pin();
        update_status();
    };

    // UxSTA: control bits ADM_EN 24, ADDR 23:16, UTXISEL 15:14, UTXINV 13, URXEN 12, UTXBRK 11,
    // UTXEN 10, URXISEL 7:6, ADDEN 5; hardware status UTXBF 9, TRMT 8, RIDLE 4, PERR 3, FERR 2,
    // URXDA 0 (read-only); OERR 1 set by the hardware, cleared by software.
    //   UTXEN: the UART drives its TX pin (idle at 1, or 0 with UTXINV); 1 -> 0 aborts the frame
    //   on the line and empties the transmit FIFO.
    //   URXEN: the UART samples its RX pin; 1 -> 0 abandons a frame being received.
    //   OERR: set when a frame ends with the receive FIFO full (that byte is lost); while it is
    //   set nothing more is received. Clearing it empties the receive FIFO and shift register.
    //   TRMT: 1 when the transmit FIFO and shift register are both empty; a UxTXREG write clears
    //   it at once. UTXBF: the transmit FIFO holds 8 bytes. URXDA: the receive FIFO holds a byte.
    //   FERR: the byte at the head of the receive FIFO had a 0 stop bit. RIDLE: no frame coming in.
    sta_->on_write = [this](std::uint32_t old_value, std::uint32_t new_value) {
        if (fell(old_value, new_value, OERR)) reset_receiver();
        if (fell(old_value, new_value, URXEN)) receiver_.abort();
        if (fell(old_value, new_value, UTXEN)) reset_transmitter();
        drive_tx_pin();
        update_status();
    };

    // UxTXREG (write-only, reads 0): the byte goes straight to the shift register when that is
    // empty, else to the FIFO; written with the FIFO full (UTXBF) or the transmitter off, it is lost.
    txreg->on_read = [](std::uint32_t) -> std::uint32_t { return 0; };
    txreg->on_write = [this](std::uint32_t, std::uint32_t value) {
        if (!transmitter_enabled() || tx_fifo_.size() == fifo_depth) return;
        tx_fifo_.push_back(static_cast<std::uint8_t>(value));
        if (!transmitter_.busy()) start_next_frame();
        update_status();
    };

    // UxRXREG (read-only): a read takes the byte at the head of the receive FIFO. Read empty, it
    // gives the last byte again.
    rxreg->on_read = [this](std::uint32_t) -> std::uint32_t {
        if (!rx_fifo_.empty()) {
            last_read_ = rx_fifo_.front().byte;
            rx_fifo_.pop_front();
            update_status();
        }
        return last_read_;
    };

    // UxBRG: bit time (UxBRG + 1) x 16 clocks (x 4 with BRGH), taken at the start of each frame.

    // The RX input can be mapped to any pin of its pin-select group: watch them all.
    Pins& pins = chip.pins();
    for (std::uint8_t port = 0; port < Pins::ports; ++port)
        for (std::uint8_t bit = 0; bit < 16; ++bit) {
            const Pin p{port, bit};
            if (pins.exists(p)) pins.on_change(p, [this, p](bool, Cycles) { rx_pin_changed(p); });
        }
    receiver_.on_busy_changed = [this] { update_status(); };
}

double UartModel::bit_cycles() const { return (mode_->test(BRGH) ? 4.0 : 16.0) * (brg_->value() + 1.0); }

bool UartModel::on() const { return mode_->test(ON); }
bool UartModel::transmitter_enabled() const { return on() && sta_->test(UTXEN); }
bool UartModel::receiver_enabled() const { return on() && sta_->test(URXEN); }

void UartModel::check_line_format() {
    const std::uint32_t unmodelled = PDSEL | STSEL | UEN | LPBACK | IREN | ABAUD | WAKE;
    if (!(mode_->value() & unmodelled)) return;
    char text[64];
    std::snprintf(text, sizeof text, "%s switched on with UxMODE 0x%04X", name_.c_str(), mode_->value());
    chip_.fault(std::string(text) + ": the model has 8 data bits, no parity, one stop bit, no flow control, "
                                    "and no loopback, IrDA, auto-baud or wake-up");
}

void UartModel::update_status() {
    sta_->hw_assign(URXDA, !rx_fifo_.empty());
    sta_->hw_assign(FERR, !rx_fifo_.empty() && rx_fifo_.front().framing_error);
    sta_->hw_assign(RIDLE, !receiver_.busy());
    sta_->hw_assign(TRMT, tx_fifo_.empty() && !transmitter_.busy());
    sta_->hw_assign(UTXBF, tx_fifo_.size() == fifo_depth);
}

void UartModel::drive_tx_pin() {
    std::optional<bool> level;
    if (transmitter_enabled()) level = tx_level_ != sta_->test(UTXINV);
    if (level == driven_) return;
    driven_ = level;
    pps_.drive(tx_function_, level);
}

void UartModel::start_next_frame() {
    if (tx_fifo_.empty()) return;
    const std::uint8_t byte = tx_fifo_.front();
    tx_fifo_.pop_front();
    transmitter_.send(byte, bit_cycles(), [this] {
        start_next_frame();
        update_status();
    });
}

void UartModel::rx_pin_changed(Pin pin) {
    if (!receiver_enabled() || sta_->test(OERR)) return;
    if (pps_.input_pin(rx_function_) != pin) return;
    receiver_.line_changed(bit_cycles());
}

void UartModel::frame_received(const SerialFrame& frame) {
    if (rx_fifo_.size() == fifo_depth)
        sta_->hw_set(OERR);
    else
        rx_fifo_.push_back({frame.byte, frame.framing_error});
    update_status();
}

void UartModel::reset_receiver() {
    receiver_.abort();
    rx_fifo_.clear();
}

void UartModel::reset_transmitter() {
    tx_fifo_.clear();
    transmitter_.abort();
}

}  // namespace sim
