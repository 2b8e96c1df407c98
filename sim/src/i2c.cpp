// I2C1 and I2C2 of the PIC32MX1xx/2xx, from the data sheet and the family reference manual's I2C
// chapter. The master logic runs one sequence at a time, each ending when the bit times that
// I2CxBRG gives have passed; the slave logic answers to I2CxADD on the bus of the board.
#include "sim/i2c.h"

#include <cmath>

namespace sim {

namespace {

// I2CxCON
constexpr std::uint32_t SEN = 1u << 0;     // START: cleared by the hardware at its end
constexpr std::uint32_t RSEN = 1u << 1;    // repeated START
constexpr std::uint32_t PEN = 1u << 2;     // STOP
constexpr std::uint32_t RCEN = 1u << 3;    // receive one byte
constexpr std::uint32_t ACKEN = 1u << 4;   // send ACKDT as the acknowledge bit
constexpr std::uint32_t ACKDT = 1u << 5;   // 0 acknowledge, 1 not-acknowledge
constexpr std::uint32_t A10M = 1u << 10;   // 10-bit slave address (not modelled: the module does not answer)
constexpr std::uint32_t SCLREL = 1u << 12; // slave releases SCL (1 at reset)
constexpr std::uint32_t ON = 1u << 15;     // module on: it takes SCL and SDA as open-drain lines
constexpr std::uint32_t SEQUENCES = SEN | RSEN | PEN | RCEN | ACKEN;

// I2CxSTAT
constexpr std::uint32_t TBF = 1u << 0;      // I2CxTRN full: set by the write, cleared after 8 bits
constexpr std::uint32_t RBF = 1u << 1;      // I2CxRCV holds a byte: cleared by reading it
constexpr std::uint32_t R_W = 1u << 2;      // slave: the read/write bit of the last address matched
constexpr std::uint32_t S = 1u << 3;        // START (or repeated START) seen last
constexpr std::uint32_t P = 1u << 4;        // STOP seen last
constexpr std::uint32_t D_A = 1u << 5;      // slave: the last byte was data (1) or an address (0)
constexpr std::uint32_t I2COV = 1u << 6;    // a byte arrived while RBF was set (R/C)
constexpr std::uint32_t IWCOL = 1u << 7;    // I2CxTRN written while busy; the byte was dropped (R/C)
constexpr std::uint32_t BCL = 1u << 10;     // master bus collision (R/C)
constexpr std::uint32_t TRSTAT = 1u << 14;  // master transmission: 8 bits and the acknowledge bit
constexpr std::uint32_t ACKSTAT = 1u << 15; // 1: the last byte sent was not acknowledged

// The pulse gobbler delays each SCL edge by about 104 ns.
constexpr double pulse_gobbler_seconds = 104e-9;

// Interrupt flags in IFS1, from the module's bus-collision flag: B, S, M.
enum Flag : unsigned { bus_collision = 0, slave_event = 1, master_event = 2 };

const char* const register_names[2][7] = {
    {"I2C1CON", "I2C1STAT", "I2C1ADD", "I2C1MSK", "I2C1BRG", "I2C1TRN", "I2C1RCV"},
    {"I2C2CON", "I2C2STAT", "I2C2ADD", "I2C2MSK", "I2C2BRG", "I2C2TRN", "I2C2RCV"},
};

}  // namespace

I2cModel::I2cModel(Chip& chip, int instance)
    : chip_(chip), instance_(instance), scl_(pin(instance == 1 ? "RB8" : "RB3")),
      sda_(pin(instance == 1 ? "RB9" : "RB2")), ifs_base_(instance == 1 ? 10 : 24) {
    const char* const* n = register_names[instance - 1];
    const std::uint32_t flags = BCL | IWCOL | I2COV;
    RegisterBlock& regs = chip.block(instance == 1 ? "I2C1" : "I2C2", instance == 1 ? 0xBF805000 : 0xBF805100,
                                     {
                                         // name  offset reset   writable    clear-only aliases
                                         {n[0], 0x00, SCLREL, 0x0000BFFF},  // bits 0-13 and ON
                                         {n[1], 0x10, 0, flags, flags},     // everything else is status
                                         {n[2], 0x20, 0, 0x000003FF},       // own address
                                         {n[3], 0x30, 0, 0x000003FF},       // address bits that need not match
                                         {n[4], 0x40, 0, 0x00000FFF},       // baud-rate divider, 12 bits
                                         {n[5], 0x50, 0, 0x000000FF, 0, false},
                                         {n[6], 0x60, 0, 0, 0, false},      // read-only
                                     });
    auto& r = regs.registers();
    con_ = r[0].get();
    stat_ = r[1].get();
    add_ = r[2].get();
    msk_ = r[3].get();
    brg_ = r[4].get();
    trn_ = r[5].get();
    rcv_ = r[6].get();

    con_->on_write = [this](std::uint32_t old_value, std::uint32_t value) {
        if ((old_value ^ value) & ON) switched((value & ON) != 0);
        if (!(value & ON)) return;  // off, a sequence bit stays set and nothing runs
        const std::uint32_t requested = value & ~old_value & SEQUENCES;
        if (!requested) return;
        // One sequence at a time: a request while another runs (or a byte is in flight) is not taken.
        if (master_busy() || (value & SEQUENCES & ~requested)) {
            con_->hw_clear(requested);
            return;
        }
        if (requested & (requested - 1)) chip_.fault(std::string(register_name(0)) + ": two sequence bits set at once");
        // The manual starts a frame from an idle bus (after a STOP) and starts anew within one by
        // a repeated START. After its last byte the module holds SCL low; what a START asked for
        // then does is not described, so the run stops here rather than guess.
        if (requested == SEN && holds_bus_)
            chip_.fault(std::string(register_name(0)) +
                        ": START asked for while the module still holds the bus (no STOP after its last byte)");
        begin(requested);
    };
    // Written while busy, the byte is refused within the same access.
    trn_->on_write = [this](std::uint32_t, std::uint32_t value) {
        if (master_busy() || (con_->value() & SEQUENCES)) {
            stat_->hw_set(IWCOL);
            return;
        }
        send(static_cast<std::uint8_t>(value));
    };
    rcv_->on_read = [this](std::uint32_t value) {
        stat_->hw_clear(RBF);
        return value;
    };
}

const char* I2cModel::register_name(int index) const { return register_names[instance_ - 1][index]; }

void I2cModel::connect(I2cBus* bus) {
    bus_ = bus;
    if (bus_) bus_->set_chip_slave(&slave_, this);
}

double I2cModel::half_cycles() const { return (brg_->value() & 0xFFF) + 2 + pulse_gobbler_seconds * chip_.crystal_hz(); }

Cycles I2cModel::half_bits(unsigned halves) const { return static_cast<Cycles>(std::llround(halves * half_cycles())); }

double I2cModel::scl_hz() const { return static_cast<double>(chip_.crystal_hz()) / (2.0 * half_cycles()); }

void I2cModel::reset() {
    chip_.clock().cancel(pending_);
    holds_bus_ = false;
    for (Register* r : {con_, stat_, add_, msk_, brg_, trn_, rcv_}) r->reset();
    chip_.pins().release(scl_);
    chip_.pins().release(sda_);
}

bool I2cModel::on() const { return con_->test(ON); }

bool I2cModel::master_busy() const { return chip_.clock().pending(pending_) || stat_->test(TBF | TRSTAT); }

void I2cModel::flag(unsigned which) { chip_.ifs(1).hw_set(1u << (ifs_base_ + which)); }

void I2cModel::switched(bool now_on) {
    Pins& pins = chip_.pins();
    if (now_on) {
        // Open-drain, released: the lines rest high through the bus's pull-up resistors.
        pins.take(scl_, true, std::string("SCL") + char('0' + instance_), true);
        pins.take(sda_, true, std::string("SDA") + char('0' + instance_), true);
        return;
    }
    // Off, the module is reset and the port has the pins again.
    chip_.clock().cancel(pending_);
    holds_bus_ = false;
    con_->hw_clear(SEQUENCES);
    stat_->hw_write(0);
    pins.release(scl_);
    pins.release(sda_);
}

bool I2cModel::lines_high() const {
    return chip_.pins().digital_input(scl_) && chip_.pins().digital_input(sda_);
}

void I2cModel::begin(std::uint32_t sequence) {
    Scheduler& clock = chip_.clock();
    switch (sequence) {
        case SEN:  // SDA falls one half bit after SEN, SCL one more later
        case RSEN:  // SDA released, SCL released, then SDA falls: three half bits
        case PEN: {  // SDA low, SCL released, SDA released: three half bits
            const I2cCondition condition = sequence == SEN ? I2cCondition::start
                                           : sequence == RSEN ? I2cCondition::restart
                                                              : I2cCondition::stop;
            if (!lines_high()) {
                // The lines are sampled at the first edge: held low (or read through an analog
                // input buffer), the module gives up with a collision.
                pending_ = clock.after(half_bits(1), [this, sequence, condition] {
                    if (bus_) bus_->lines_low(this, condition);
                    collided(sequence);
                });
                return;
            }
            pending_ = clock.after(half_bits(sequence == SEN ? 2 : 3), [this, sequence] { finish(sequence); });
            return;
        }
        case RCEN:
            pending_ = clock.after(half_bits(16), [this] { finish(RCEN); });
            return;
        case ACKEN:
            pending_ = clock.after(half_bits(2), [this] { finish(ACKEN); });
            return;
    }
}

void I2cModel::finish(std::uint32_t sequence) {
    switch (sequence) {
        case SEN:
        case RSEN:
            if (bus_ && !bus_->start(this, scl_hz())) return collided(sequence);
            holds_bus_ = true;
            stat_->hw_set(S);
            stat_->hw_clear(P);
            break;
        case PEN:
            holds_bus_ = false;
            if (bus_ && !bus_->stop(this)) return collided(sequence);
            stat_->hw_set(P);
            stat_->hw_clear(S);
            break;
        case RCEN: {
            const std::uint8_t byte = bus_ ? bus_->read() : 0xFF;
            if (stat_->test(RBF)) {
                stat_->hw_set(I2COV);  // the byte before it was not read: the new one is lost
            } else {
                rcv_->hw_write(byte);
                stat_->hw_set(RBF);
            }
            break;
        }
        case ACKEN:
            if (bus_) bus_->acknowledge(!con_->test(ACKDT));
            break;
    }
    con_->hw_clear(sequence);
    flag(master_event);
}

// The module gives up the bus.
void I2cModel::collided(std::uint32_t sequence) {
    holds_bus_ = false;
    stat_->hw_set(BCL);
    con_->hw_clear(sequence);
    flag(bus_collision);
}

// TBF clears when the eighth bit is out; TRSTAT and ACKSTAT change at the end of the ninth
// clock, the receiver's acknowledge bit.
void I2cModel::send(std::uint8_t byte) {
    stat_->hw_set(TBF | TRSTAT);
    if (!on()) return;  // the module is off: the byte never leaves
    pending_ = chip_.clock().after(half_bits(16), [this, byte] {
        stat_->hw_clear(TBF);
        if (bus_) bus_->eight_bits(byte, half_bits(1));
        pending_ = chip_.clock().after(half_bits(18) - half_bits(16), [this, byte] {
            const bool acknowledged = bus_ && bus_->write(byte);
            stat_->hw_assign(ACKSTAT, !acknowledged);
            stat_->hw_clear(TRSTAT);
            flag(master_event);
        });
    });
}

// ---- Slave ---------------------------------------------------------------------------------

// 7-bit addresses: bits 6..0 of I2CxADD against bits 7..1 of the address byte, where I2CxMSK
// does not mask them.
bool I2cModel::Slave::answers_to(std::uint8_t address) const {
    if (!m_.on() || m_.con_->test(A10M)) return false;
    const std::uint32_t differ = (address ^ m_.add_->value()) & ~m_.msk_->value() & 0x7Fu;
    return differ == 0;
}

void I2cModel::Slave::start() {
    if (!m_.on()) return;
    m_.stat_->hw_set(S);
    m_.stat_->hw_clear(P);
}

void I2cModel::Slave::stop() {
    if (!m_.on()) return;
    m_.stat_->hw_set(P);
    m_.stat_->hw_clear(S);
}

// A received byte, by the reference manual's table of RBF and I2COV: with RBF clear it moves to
// I2CxRCV and sets RBF, and is acknowledged only while I2COV is clear too; with RBF set it is
// lost, refused, and sets I2COV (which stays until software clears it). The slave event flag is
// raised in every case.
bool I2cModel::Slave::take(std::uint8_t byte, bool is_address) {
    m_.flag(slave_event);
    if (m_.stat_->test(RBF)) {
        m_.stat_->hw_set(I2COV);
        return false;
    }
    m_.rcv_->hw_write(byte);
    m_.stat_->hw_set(RBF);
    m_.stat_->hw_assign(D_A, !is_address);
    if (is_address) m_.stat_->hw_assign(R_W, (byte & 1u) != 0);
    return !m_.stat_->test(I2COV);
}

bool I2cModel::Slave::addressed(std::uint8_t address, bool read) {
    return take(static_cast<std::uint8_t>((address << 1) | (read ? 1u : 0u)), true);
}

bool I2cModel::Slave::write(std::uint8_t byte) { return take(byte, false); }

// Sending as slave needs the software to load I2CxTRN while the module holds SCL low; no
// example does that.
std::uint8_t I2cModel::Slave::read() {
    m_.chip_.fault(std::string(m_.register_name(0)) + ": a master reads from the module as slave, which the model does not cover");
}

}  // namespace sim
