// The I2C modules of the PIC32MX1xx/2xx (I2C1, I2C2): master sequences timed by I2CxBRG, the
// status bits the hardware sets and clears, the module's own slave address, and the fixed pins.
#pragma once
#include <cstdint>

#include "sim/chip.h"
#include "sim/i2c_bus.h"

namespace sim {

class I2cModel : public Peripheral {
public:
    I2cModel(Chip& chip, int instance);
    int instance() const { return instance_; }
    // The bus of the board; without one, nobody answers (every byte is refused).
    void connect(I2cBus* bus);
    // The time of `halves` half SCL periods in cycles, from I2CxBRG: each half is (BRG + 2)
    // peripheral clocks plus the pulse gobbler's delay of 104 ns.
    Cycles half_bits(unsigned halves) const;
    // SCL from I2CxBRG and the crystal (the peripheral clock): one over two such halves.
    double scl_hz() const;
    void reset() override;

private:
    class Slave : public I2cTarget {
    public:
        explicit Slave(I2cModel& module) : m_(module) {}
        bool answers_to(std::uint8_t address) const override;
        void start() override;
        bool addressed(std::uint8_t address, bool read) override;
        bool write(std::uint8_t byte) override;
        std::uint8_t read() override;
        void stop() override;

    private:
        bool take(std::uint8_t byte, bool is_address);
        I2cModel& m_;
    };

    double half_cycles() const;
    bool on() const;
    bool master_busy() const;
    bool lines_high() const;
    const char* register_name(int index) const;
    void switched(bool on);
    void begin(std::uint32_t sequence);
    void finish(std::uint32_t sequence);
    void collided(std::uint32_t sequence);
    void send(std::uint8_t byte);
    void flag(unsigned which);

    Chip& chip_;
    int instance_;
    Pin scl_, sda_;
    Register* con_;
    Register* stat_;
    Register* add_;
    Register* msk_;
    Register* brg_;
    Register* trn_;
    Register* rcv_;
    I2cBus* bus_ = nullptr;
    Slave slave_{*this};
    Scheduler::Id pending_ = 0;
    bool holds_bus_ = false;  // from its START to its STOP or a collision
    unsigned ifs_base_;  // IFS1 bit of the bus-collision flag; slave and master events follow it
};

}  // namespace sim
