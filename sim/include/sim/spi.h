// The SPI modules of the PIC32MX1xx/2xx (SPI1, SPI2) in 8-bit standard-buffer mode, master and
// slave: transfers timed by SPIxBRG, the status bits, and SCK, SDO and SDI on their pins.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

#include "sim/chip.h"
#include "sim/pin_select.h"
#include "sim/spi_bus.h"

namespace sim {

class SpiModel : public Peripheral {
public:
    SpiModel(Chip& chip, int instance);
    int instance() const { return instance_; }
    // The bus of the board; without one, no device answers (a master reads its data input line).
    void connect(SpiBus* bus);
    // The master's clock from SPIxCON and SPIxBRG: Fsck = Fpb / (2 x (BRG + 1)).
    SpiClock clock() const;
    // A master on another board clocks one byte in; the module takes part as slave only when it
    // is on with MSTEN = 0 (otherwise the peer reads an undriven line, 0xFF) and its SCK pin is
    // digital (an analog SCK pin gives it no clock).
    // Returns the byte the module shifts out, which `done` gets too.
    std::uint8_t clock_in(std::uint8_t mosi, const SpiClock& clock, std::function<void(std::uint8_t miso)> done);
    void reset() override;

private:
    bool on() const;
    bool master() const;
    bool busy() const;
    bool data_input_digital() const;
    bool clock_input_digital() const;
    bool data_output_mapped() const;
    std::uint8_t data_input_line() const;
    void control_written();
    void buffer_written(std::uint8_t byte);
    void start_master(std::uint8_t byte);
    void end_master(std::uint8_t sent, std::uint8_t mosi, const SpiClock& clock);
    void receive(std::uint8_t byte);
    void flag(unsigned which);

    Chip& chip_;
    PinSelect& pps_;
    int instance_;
    Pin sck_;
    PinSelect::Input sdi_;
    PinSelect::Output sdo_;
    Register* con_;
    Register* stat_;
    Register* buf_;
    Register* brg_;
    Register* con2_;
    SpiBus* bus_ = nullptr;
    std::uint8_t received_ = 0;                   // the receive buffer, what SPIxBUF reads
    std::optional<std::uint8_t> transmit_;        // the transmit buffer while SPITBF is set
    std::uint8_t shift_ = 0;                      // slave: what the next transfer shifts out
    bool sdo_level_ = false;                      // the last bit shifted out stays on SDO
    bool sck_taken_ = false;
    Scheduler::Id pending_ = 0;
    SpiClock byte_clock_;                         // master: the clock of the byte in progress
    unsigned ifs_base_;                           // IFS1 bit of the fault flag; RX and TX follow it
};

}  // namespace sim
