// Model of a PIC32MX1xx/2xx UART (UART1 or UART2): the baud-rate generator, an 8-level transmit
// FIFO before the transmit shift register, the receive shift register and an 8-level receive
// FIFO, and the TX and RX pins it reaches through peripheral pin select. 8N1 frames only.
#pragma once
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "sim/chip.h"
#include "sim/pin_select.h"
#include "sim/serial_frame.h"

namespace sim {

class UartModel : public Peripheral {
public:
    static constexpr std::size_t fifo_depth = 8;

    UartModel(Chip& chip, int instance);  // 1 or 2

    // One bit time in peripheral-clock cycles, from UxBRG and BRGH.
    double bit_cycles() const;
    std::size_t receive_fifo_count() const { return rx_fifo_.size(); }
    std::size_t transmit_fifo_count() const { return tx_fifo_.size(); }

private:
    struct Received {
        std::uint8_t byte;
        bool framing_error;
    };

    bool on() const;
    bool transmitter_enabled() const;
    bool receiver_enabled() const;
    void check_line_format();
    void update_status();
    void drive_tx_pin();
    void start_next_frame();
    void rx_pin_changed(Pin pin);
    void frame_received(const SerialFrame& frame);
    void reset_receiver();
    void reset_transmitter();

    Chip& chip_;
    PinSelect& pps_;
    std::string name_;
    PinSelect::Output tx_function_;
    PinSelect::Input rx_function_;
    Register* mode_ = nullptr;
    Register* sta_ = nullptr;
    Register* brg_ = nullptr;
    std::deque<std::uint8_t> tx_fifo_;
    std::deque<Received> rx_fifo_;
    std::uint8_t last_read_ = 0;
    bool tx_level_ = true;          // logical level the transmit shift register puts out
    std::optional<bool> driven_;    // what the TX function drives through pin select
    FrameTransmitter transmitter_;
    FrameReceiver receiver_;
};

}  // namespace sim
