// SPI1 and SPI2 of the PIC32MX1xx/2xx, from the data sheet and the family reference manual's SPI
// chapter, in the mode every driver here uses: 8-bit, standard buffer (ENHBUF = 0), not framed,
// no slave-select pin. Other modes stop the run as not modelled.
#include "sim/spi.h"

#include <cstdio>

namespace sim {

namespace {

// SPIxCON
constexpr std::uint32_t MSTEN = 1u << 5;    // master
constexpr std::uint32_t CKP = 1u << 6;      // clock idles high
constexpr std::uint32_t SSEN = 1u << 7;     // slave select pin used as slave
constexpr std::uint32_t CKE = 1u << 8;      // output changes on the active-to-idle clock edge
constexpr std::uint32_t SMP = 1u << 9;      // master samples at the end of the data time
constexpr std::uint32_t MODE16 = 1u << 10;
constexpr std::uint32_t MODE32 = 1u << 11;
constexpr std::uint32_t ON = 1u << 15;
constexpr std::uint32_t ENHBUF = 1u << 16;  // FIFO buffers
constexpr std::uint32_t MCLKSEL = 1u << 23; // reference clock as the baud-rate source
constexpr std::uint32_t MSSEN = 1u << 28;   // master drives the slave select
constexpr std::uint32_t FRMEN = 1u << 31;   // framed mode
constexpr std::uint32_t NOT_MODELLED = SSEN | MODE16 | MODE32 | ENHBUF | MCLKSEL | MSSEN | FRMEN;

// SPIxSTAT
constexpr std::uint32_t SPIRBF = 1u << 0;   // receive buffer full: set at the end of a byte, cleared by reading SPIxBUF
constexpr std::uint32_t SPITBF = 1u << 1;   // transmit buffer full: a byte waits for the shift register
constexpr std::uint32_t SPITBE = 1u << 3;   // transmit buffer empty
constexpr std::uint32_t SPIROV = 1u << 6;   // a byte arrived with SPIRBF set and was lost (R/C)
constexpr std::uint32_t SPIBUSY = 1u << 11; // a transfer is in progress
constexpr std::uint32_t FRMERR = 1u << 12;  // framing error (R/C; framed mode only)

// Interrupt flags in IFS1, from the module's fault flag: E, RX, TX.
enum Flag : unsigned { fault_flag = 0, receive_flag = 1, transmit_flag = 2 };

const char* const register_names[2][5] = {
    {"SPI1CON", "SPI1STAT", "SPI1BUF", "SPI1BRG", "SPI1CON2"},
    {"SPI2CON", "SPI2STAT", "SPI2BUF", "SPI2BRG", "SPI2CON2"},
};

}  // namespace

SpiModel::SpiModel(Chip& chip, int instance)
    : chip_(chip), pps_(chip.get<PinSelect>()), instance_(instance),
      sck_(pin(instance == 1 ? "RB14" : "RB15")),  // SCK1 and SCK2 are fixed pins
      sdi_(instance == 1 ? PinSelect::Input::SDI1 : PinSelect::Input::SDI2),
      sdo_(instance == 1 ? PinSelect::Output::SDO1 : PinSelect::Output::SDO2), ifs_base_(instance == 1 ? 4 : 18) {
    const char* const* n = register_names[instance - 1];
    RegisterBlock& regs = chip.block(instance == 1 ? "SPI1" : "SPI2", instance == 1 ? 0xBF805800 : 0xBF805A00,
                                     {
                                         // name  offset reset   writable     clear-only        aliases
                                         {n[0], 0x00, 0, 0xFF83BFFF},  // every defined bit
                                         {n[1], 0x10, SPITBE, SPIROV | FRMERR, SPIROV | FRMERR},  // the rest is status
                                         {n[2], 0x20, 0, 0xFFFFFFFF, 0, false},  // write: transmit; read: receive
                                         {n[3], 0x30, 0, 0x00001FFF},  // 13-bit divisor, read at the start of each byte
                                         {n[4], 0x40, 0, 0x00009F8B},  // audio and error-interrupt settings, unused
                                     });
    auto& r = regs.registers();
    con_ = r[0].get();
    stat_ = r[1].get();
    buf_ = r[2].get();
    brg_ = r[3].get();
    con2_ = r[4].get();

    con_->on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if ((old_value & ON) && !(value & ON)) {
            // Off, the module is reset: a transfer in progress is abandoned.
            chip_.clock().cancel(pending_);
            stat_->reset();
            transmit_.reset();
        }
        control_written();
    };
    // The stored value is the receive buffer; a write goes to the transmit side.
    buf_->on_write = [this](std::uint32_t, std::uint32_t value) {
        buf_->hw_write(received_);
        buffer_written(static_cast<std::uint8_t>(value));
    };
    buf_->on_read = [this](std::uint32_t value) {
        stat_->hw_clear(SPIRBF);
        return value;
    };
}

void SpiModel::connect(SpiBus* bus) { bus_ = bus; }

bool SpiModel::on() const { return con_->test(ON); }
bool SpiModel::master() const { return con_->test(MSTEN); }
bool SpiModel::busy() const { return stat_->test(SPIBUSY); }

SpiClock SpiModel::clock() const {
    SpiClock c;
    c.ckp = con_->test(CKP);
    c.cke = con_->test(CKE);
    c.smp = con_->test(SMP);
    const Cycles per_bit = 2 * (Cycles{brg_->value()} + 1);
    c.cycles_per_byte = 8 * per_bit;
    c.hz = static_cast<double>(chip_.crystal_hz()) / static_cast<double>(per_bit);
    return c;
}

// The data input reaches a digital input buffer only through a mapped pin with ANSEL = 0.
bool SpiModel::data_input_digital() const {
    const std::optional<Pin> p = pps_.input_pin(sdi_);
    return p && !((chip_.pins().port_state(p->port).ansel >> p->bit) & 1u);
}

// A slave takes SCK through the pin's digital input buffer, which an analog pin (ANSEL = 1) does
// not have: there the clock reads low all the time.
bool SpiModel::clock_input_digital() const { return !((chip_.pins().port_state(sck_.port).ansel >> sck_.bit) & 1u); }

std::uint8_t SpiModel::data_input_line() const { return pps_.input_level(sdi_, false) ? 0xFF : 0x00; }

bool SpiModel::data_output_mapped() const { return pps_.carries(sdo_); }

void SpiModel::flag(unsigned which) { chip_.ifs(1).hw_set(1u << (ifs_base_ + which)); }

// On, the module drives SDO through pin select and, as master, SCK at its idle level, whatever
// TRIS says; off, the port has the pins again.
void SpiModel::control_written() {
    const std::uint32_t con = con_->value();
    if ((con & ON) && (con & NOT_MODELLED)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s = 0x%08X: a mode the SPI model does not cover", register_names[instance_ - 1][0], con);
        chip_.fault(text);
    }
    Pins& pins = chip_.pins();
    if ((con & ON) && (con & MSTEN)) {
        pins.take(sck_, (con & CKP) != 0, instance_ == 1 ? "SCK1" : "SCK2");
        sck_taken_ = true;
    } else if (sck_taken_) {
        pins.release(sck_);
        sck_taken_ = false;
    }
    pps_.drive(sdo_, (con & ON) ? std::optional<bool>(sdo_level_) : std::nullopt);
}

void SpiModel::buffer_written(std::uint8_t byte) {
    if (!on()) return;
    if (busy()) {
        if (transmit_) return;  // both buffers full: the byte is lost
        transmit_ = byte;
        stat_->hw_set(SPITBF);
        stat_->hw_clear(SPITBE);
        return;
    }
    if (master()) {
        start_master(byte);
    } else {
        shift_ = byte;  // an idle slave's shift register takes the byte at once
    }
}

// SPIBUSY rises in the very access that writes SPIxBUF.
void SpiModel::start_master(std::uint8_t byte) {
    stat_->hw_set(SPIBUSY | SPITBE);
    stat_->hw_clear(SPITBF);
    byte_clock_ = clock();
    const std::uint8_t mosi = data_output_mapped() ? byte : 0x00;  // unmapped, SDO drives no pin
    if (bus_) bus_->begin_byte(mosi, byte_clock_);
    // The clock waits in the model, so the event's action is small enough to need no allocation.
    pending_ = chip_.clock().after(byte_clock_.cycles_per_byte, [this, byte, mosi] {
        const SpiClock c = byte_clock_;
        end_master(byte, mosi, c);
    });
}

// The byte read lands in the receive buffer before SPIBUSY drops.
void SpiModel::end_master(std::uint8_t sent, std::uint8_t mosi, const SpiClock& c) {
    std::uint8_t miso = bus_ ? bus_->end_byte(mosi, c, data_input_line()) : data_input_line();
    if (!data_input_digital()) miso = 0x00;
    sdo_level_ = (sent & 1u) != 0;
    pps_.drive(sdo_, sdo_level_);
    receive(miso);
    if (transmit_) {
        const std::uint8_t next = *transmit_;
        transmit_.reset();
        start_master(next);
        return;
    }
    stat_->hw_clear(SPIBUSY);
    flag(transmit_flag);
}

void SpiModel::receive(std::uint8_t byte) {
    if (stat_->test(SPIRBF)) {
        stat_->hw_set(SPIROV);  // the byte before it was not read: the new one is lost
        flag(fault_flag);
        return;
    }
    received_ = byte;
    buf_->hw_write(byte);
    stat_->hw_set(SPIRBF);
    flag(receive_flag);
}

std::uint8_t SpiModel::clock_in(std::uint8_t mosi, const SpiClock& c, std::function<void(std::uint8_t)> done) {
    if (!on() || master()) {
        chip_.clock().after(c.cycles_per_byte, [done] { done(0xFF); });
        return 0xFF;
    }
    if (!clock_input_digital()) {
        // No clock: nothing shifts in or out, and SDO keeps the level of its last bit.
        const std::uint8_t line = data_output_mapped() && sdo_level_ ? 0xFF : 0x00;
        chip_.clock().after(c.cycles_per_byte, [done, line] { done(line); });
        return line;
    }
    if (busy()) chip_.fault(std::string(register_names[instance_ - 1][0]) + ": a master began a byte before the last one ended");
    stat_->hw_set(SPIBUSY);
    std::uint8_t out = shift_;
    if (transmit_) {
        out = *transmit_;
        transmit_.reset();
        stat_->hw_clear(SPITBF);
        stat_->hw_set(SPITBE);
    }
    if (!data_output_mapped()) out = 0x00;
    pending_ = chip_.clock().after(c.cycles_per_byte, [this, mosi, out, done] {
        const std::uint8_t in = data_input_digital() ? mosi : 0x00;
        receive(in);
        shift_ = in;  // the shift register now holds what came in, and sends it next unless reloaded
        sdo_level_ = (out & 1u) != 0;
        pps_.drive(sdo_, sdo_level_);
        stat_->hw_clear(SPIBUSY);
        flag(transmit_flag);
        done(out);
    });
    return out;
}

void SpiModel::reset() {
    chip_.clock().cancel(pending_);
    for (Register* r : {con_, stat_, buf_, brg_, con2_}) r->reset();
    received_ = 0;
    transmit_.reset();
    shift_ = 0;
    control_written();
}

}  // namespace sim
