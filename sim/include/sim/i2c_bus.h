// An I2C bus of the board: the chip's I2C module on one side, external chips (devices) on the
// other, a log of every condition and byte that crossed it, and faults a test can inject.
//
//   auto& clock = board.i2c(2).attach<sim::Mcp7940>();        // a device model on I2C2
//   board.i2c(2).nack_byte(1);                                // refuse the next frame's second byte
//   EXPECT_EQ(board.i2c(2).log(), (sim::I2cLog{start, write(0xDE, ack), ..., stop}));
#pragma once
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "sim/board.h"

namespace sim {

enum class I2cAck : std::uint8_t { ack, nack, none };
enum class I2cCondition : std::uint8_t { start, restart, stop };

// One thing that crossed the bus. Equality ignores the time stamp.
struct I2cEvent {
    enum class Kind : std::uint8_t { start, restart, stop, write, read, collision };
    Kind kind;
    std::uint8_t byte = 0;             // write, read
    I2cAck ack = I2cAck::none;         // write: the receiver's answer; read: the master's
    I2cCondition during = I2cCondition::start;  // collision: the condition that failed
    Cycles at = 0;                     // when it completed

    bool operator==(const I2cEvent& other) const;
};
using I2cLog = std::vector<I2cEvent>;
// "S", "Sr", "P", "W A6+" (acknowledged), "W A6-" (refused), "R 12-" (the master's NACK),
// "collision(S)".
std::ostream& operator<<(std::ostream& out, const I2cEvent& event);
std::string to_string(const I2cLog& log);

// Building blocks for expected logs: `using namespace sim::i2c;` then
// I2cLog{start, write(0xD0, ack), write(0x07, ack), restart, write(0xD1, ack), read(0x42, nack), stop}.
namespace i2c {
inline constexpr I2cAck ack = I2cAck::ack;
inline constexpr I2cAck nack = I2cAck::nack;
inline constexpr I2cEvent start{I2cEvent::Kind::start};
inline constexpr I2cEvent restart{I2cEvent::Kind::restart};
inline constexpr I2cEvent stop{I2cEvent::Kind::stop};
constexpr I2cEvent write(std::uint8_t byte, I2cAck answer) { return {I2cEvent::Kind::write, byte, answer}; }
constexpr I2cEvent read(std::uint8_t byte, I2cAck answer) { return {I2cEvent::Kind::read, byte, answer}; }
constexpr I2cEvent collision(I2cCondition during) { return {I2cEvent::Kind::collision, 0, I2cAck::none, during}; }
}  // namespace i2c

// What a chip on the bus takes part in. Every target sees start and stop; only the target that
// the address byte selected sees the rest, until the next START, repeated START or STOP.
class I2cTarget {
public:
    virtual ~I2cTarget() = default;
    virtual bool answers_to(std::uint8_t address) const = 0;  // a 7-bit address
    virtual void start() {}                                   // START or repeated START
    // Its address matched (the 7-bit address and the read/write bit); true: acknowledge it.
    virtual bool addressed(std::uint8_t address, bool read) { return (void)address, (void)read, true; }
    virtual bool write(std::uint8_t byte) = 0;                // a byte from the master; true: acknowledge
    // The master has shifted out the eight data bits of a byte it writes, one acknowledge bit
    // (two halves of `half_bit`) before write: for a target whose answer is decided elsewhere.
    virtual void eight_bits(std::uint8_t byte, Cycles half_bit) { (void)byte, (void)half_bit; }
    virtual std::uint8_t read() = 0;                          // the master clocks a byte out
    virtual void acknowledged(bool ack) { (void)ack; }        // the master's answer to that byte
    virtual void stop() {}
};

// An external chip on an I2C bus: a board part (scripted actions, report lines) at a 7-bit
// address. A model implements write and read, and the other calls where it needs them.
class I2cDevice : public BoardPart, public I2cTarget {
public:
    I2cDevice(Board& board, std::string name, std::uint8_t address)
        : BoardPart(board, std::move(name)), address_(address) {}
    std::uint8_t address() const { return address_; }
    void set_address(std::uint8_t address) { address_ = address; }  // chips with address pins
    bool answers_to(std::uint8_t address) const override { return address == address_; }
    // The fastest SCL its datasheet allows; a frame on its bus above it stops the run. Standard
    // mode (100 kHz) unless the model (or a test's stand-in) says more.
    double max_scl_hz() const { return max_scl_hz_; }
    void set_max_scl_hz(double hz) { max_scl_hz_ = hz; }

private:
    std::uint8_t address_;
    double max_scl_hz_ = 100e3;
};

class I2cModel;

class I2cBus : public BoardPart {
public:
    // The bus of the chip's I2C1 or I2C2, named "I2C1" or "I2C2" on the board.
    I2cBus(Board& board, int number);
    ~I2cBus() override;

    // A device model made as a part of the board and wired to this bus.
    template <class Device, class... Args>
    Device& attach(Args&&... args) {
        Device& device = board_.add<Device>(std::forward<Args>(args)...);
        devices_.push_back(&device);
        return device;
    }

    const I2cLog& log() const { return log_; }
    void clear_log() { log_.clear(); }

    // Faults. A refused byte applies to the frame in progress, or to the next one if none is,
    // and lapses at that frame's STOP; a collision applies to the next such condition, whenever
    // it comes. `position` counts the bytes the master writes from the frame's START, across
    // repeated STARTs: 0 is the first address byte.
    void nack_byte(int position);
    void collide(I2cCondition during);
    void set_absent(std::uint8_t address, bool absent = true);  // no device answers there
    void clear_faults();

    // The master side, called by a bus master (the chip's module, a peer board) when each
    // condition or byte completes. `master` identifies the caller: a START while another master
    // holds the bus collides.
    // START, or repeated START by the master holding the bus; false: collision. `scl_hz`, the
    // master's bus clock, is checked against every device's maximum and counted per rate.
    bool start(const void* master, double scl_hz = 0);
    void eight_bits(std::uint8_t byte, Cycles half_bit);  // the byte's data bits are out
    bool write(std::uint8_t byte);   // true: acknowledged
    std::uint8_t read();             // ones when nobody drives SDA
    void acknowledge(bool ack);      // the master's answer to the byte it read
    bool stop(const void* master);   // false: collision
    // A master found SDA or SCL low where it needed them high, and gave up.
    void lines_low(const void* master, I2cCondition during);

    // The chip's own module answering as slave, to masters other than itself.
    void set_chip_slave(I2cTarget* slave, const void* chip_master) {
        chip_slave_ = slave;
        chip_master_ = chip_master;
    }

    // "i2c I2C1 frames <n> bytes <n> refused <n> collisions <n> rate <Hz> rate-frames <n>", with a
    // rate and its frames for each SCL rate that frames began at.
    void report(std::ostream& out) const override;
    // Script actions: "nack <position>", "collide start|restart|stop", "absent <address>",
    // "present <address>".
    bool handle(const std::string& action, const std::vector<std::string>& args) override;

    static constexpr std::size_t log_limit = 1'000'000;  // events kept; a long run counts the rest

private:
    void record(I2cEvent event);
    void end_frame();
    bool take_refusal(int position);
    bool take_collision(I2cCondition during);
    I2cTarget* find(std::uint8_t address) const;
    std::vector<I2cTarget*> targets() const;

    I2cModel* chip_model_ = nullptr;
    std::vector<I2cDevice*> devices_;
    I2cTarget* chip_slave_ = nullptr;
    const void* chip_master_ = nullptr;
    I2cLog log_;
    std::size_t frames_ = 0, bytes_ = 0, refused_ = 0, collisions_ = 0, unlogged_ = 0;
    std::vector<std::pair<long, std::size_t>> rates_;  // SCL in Hz, frames at it

    const void* owner_ = nullptr;  // the master holding the bus, from START to STOP
    I2cTarget* selected_ = nullptr;
    bool expect_address_ = false;
    bool reading_ = false;
    int position_ = 0;

    std::vector<int> refuse_positions_;
    std::vector<I2cCondition> collisions_pending_;
    std::set<std::uint8_t> absent_;
};

}  // namespace sim
