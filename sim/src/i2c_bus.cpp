// The board's I2C buses: frames from START to STOP, the device the address byte selects, the log
// and the injected faults.
#include "sim/i2c_bus.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>

#include "sim/i2c.h"

namespace sim {

// Compares only what identifies an event of its kind; the time stamp that record() sets is
// ignored, so two runs with different timing can still compare equal. START, repeated START and
// STOP carry no payload and match by kind alone.
bool I2cEvent::operator==(const I2cEvent& other) const {
    if (kind != other.kind) return false;
    switch (kind) {
        case Kind::write:
        case Kind::read: return byte == other.byte && ack == other.ack;
        case Kind::collision: return during == other.during;
        default: return true;
    }
}

std::ostream& operator<<(std::ostream& out, const I2cEvent& event) {
    static const char* const conditions[] = {"S", "Sr", "P"};
    char text[24];
    // A read is logged before the master has answered it, so it prints as '?' until acknowledge()
    // fills in the answer.
    const char answer = event.ack == I2cAck::ack ? '+' : event.ack == I2cAck::nack ? '-' : '?';
    switch (event.kind) {
        case I2cEvent::Kind::start: return out << "S";
        case I2cEvent::Kind::restart: return out << "Sr";
        case I2cEvent::Kind::stop: return out << "P";
        case I2cEvent::Kind::write: std::snprintf(text, sizeof text, "W %02X%c", event.byte, answer); break;
        case I2cEvent::Kind::read: std::snprintf(text, sizeof text, "R %02X%c", event.byte, answer); break;
        case I2cEvent::Kind::collision:
            // The condition is used as an index, so the table above must keep the enumerator order
            // start, restart, stop.
            std::snprintf(text, sizeof text, "collision(%s)", conditions[static_cast<int>(event.during)]);
            break;
    }
    return out << text;
}

std::string to_string(const I2cLog& log) {
    std::ostringstream out;
    for (std::size_t i = 0; i < log.size(); ++i) out << (i ? ", " : "") << log[i];
    return out.str();
}

// ---- The bus -----------------------------------------------------------------------------------

I2cBus::I2cBus(Board& board, int number) : BoardPart(board, "I2C" + std::to_string(number)) {
    chip_model_ = &board.chip().get<I2cModel>(number);
    chip_model_->connect(this);
}

// Detaches the module, which then runs its sequences without a bus: its reads give 0xFF and its
// writes are not acknowledged.
I2cBus::~I2cBus() { chip_model_->connect(nullptr); }

// Positions count the bytes written since the first START, from 0 for the address byte. A request
// serves once and is dropped at the end of the frame if its byte never came.
void I2cBus::nack_byte(int position) { refuse_positions_.push_back(position); }
// Unlike a refusal, a requested collision outlives the frame and waits until its condition next
// occurs. Requesting it twice spoils two occurrences.
void I2cBus::collide(I2cCondition during) { collisions_pending_.push_back(during); }
void I2cBus::set_absent(std::uint8_t address, bool absent) {
    if (absent)
        absent_.insert(address);
    else
        absent_.erase(address);
}
void I2cBus::clear_faults() {
    refuse_positions_.clear();
    collisions_pending_.clear();
    absent_.clear();
}

// Once the log is full, new events are only counted, so it keeps the beginning of a run.
void I2cBus::record(I2cEvent event) {
    event.at = board_.chip().now();
    if (log_.size() < log_limit)
        log_.push_back(event);
    else
        ++unlogged_;
}

bool I2cBus::take_refusal(int position) {
    auto it = std::find(refuse_positions_.begin(), refuse_positions_.end(), position);
    if (it == refuse_positions_.end()) return false;
    refuse_positions_.erase(it);
    return true;
}

bool I2cBus::take_collision(I2cCondition during) {
    auto it = std::find(collisions_pending_.begin(), collisions_pending_.end(), during);
    if (it == collisions_pending_.end()) return false;
    collisions_pending_.erase(it);
    return true;
}

std::vector<I2cTarget*> I2cBus::targets() const {
    std::vector<I2cTarget*> all(devices_.begin(), devices_.end());
    if (chip_slave_) all.push_back(chip_slave_);
    return all;
}

I2cTarget* I2cBus::find(std::uint8_t address) const {
    if (absent_.count(address)) return nullptr;
    I2cTarget* found = nullptr;
    // The search goes on after a match, so that two devices sharing an address are reported
    // instead of the first one winning silently.
    for (I2cTarget* t : targets()) {
        if (t == chip_slave_ && owner_ == chip_master_) continue;  // the module does not answer itself
        if (!t->answers_to(address)) continue;
        if (found) {
            char text[96];
            std::snprintf(text, sizeof text, "%s: two devices answer to the address 0x%02X", name().c_str(), address);
            board_.chip().fault(text);
        }
        found = t;
    }
    return found;
}

// Every target hears the STOP, selected or not. Leftover refusals are cleared so they cannot hit
// the next frame; pending collisions and absent addresses stay.
void I2cBus::end_frame() {
    for (I2cTarget* t : targets()) t->stop();
    owner_ = nullptr;
    selected_ = nullptr;
    expect_address_ = false;
    reading_ = false;
    refuse_positions_.clear();
}

bool I2cBus::start(const void* master, double scl_hz) {
    const bool repeated = owner_ != nullptr && owner_ == master;
    // Every device on the bus sees the clock, addressed or not.
    for (const I2cDevice* d : devices_)
        if (scl_hz > d->max_scl_hz() * 1.0005) {
            char text[160];
            std::snprintf(text, sizeof text, "%s: SCL at %.1f kHz, above the %.0f kHz that %s allows", name().c_str(),
                          scl_hz / 1e3, d->max_scl_hz() / 1e3, d->name().c_str());
            board_.chip().fault(text);
        }
    if (owner_ && !repeated) {  // another master holds the bus: this one loses at once
        ++collisions_;
        record(i2c::collision(I2cCondition::start));
        return false;
    }
    const I2cCondition condition = repeated ? I2cCondition::restart : I2cCondition::start;
    if (take_collision(condition)) {
        ++collisions_;
        record(i2c::collision(condition));
        if (repeated) end_frame();
        return false;
    }
    if (!repeated) {
        owner_ = master;
        position_ = 0;
        ++frames_;
        if (scl_hz > 0) {
            const long hz = std::lround(scl_hz);
            auto it = std::find_if(rates_.begin(), rates_.end(), [hz](const auto& r) { return r.first == hz; });
            if (it == rates_.end()) rates_.emplace_back(hz, 1);
            else ++it->second;
        }
    }
    record(repeated ? i2c::restart : i2c::start);
    selected_ = nullptr;
    expect_address_ = true;
    reading_ = false;
    for (I2cTarget* t : targets()) t->start();
    return true;
}

// The address byte goes to every target, a data byte to the one the address selected.
void I2cBus::eight_bits(std::uint8_t byte, Cycles half_bit) {
    if (!owner_) return;
    if (expect_address_) {
        for (I2cTarget* t : targets()) t->eight_bits(byte, half_bit);
    } else if (selected_ && !reading_) {
        selected_->eight_bits(byte, half_bit);
    }
}

bool I2cBus::write(std::uint8_t byte) {
    bool acknowledged = false;
    // Outside a frame nobody listens: the byte is clocked out and refused.
    if (owner_) {
        // The position advances for each written byte of the frame, even when no device is
        // selected.
        const bool refused = take_refusal(position_++);
        if (expect_address_) {
            expect_address_ = false;
            reading_ = (byte & 1u) != 0;
            const std::uint8_t address = byte >> 1;
            // A refused address never reaches a device. With nothing selected, the following bytes
            // are refused too, until another START asks for a new address. For example, 0xA1
            // splits into address 0x50 and the read bit.
            I2cTarget* target = refused ? nullptr : find(address);
            acknowledged = target && target->addressed(address, reading_);
            selected_ = acknowledged ? target : nullptr;
        } else if (selected_ && !reading_ && !refused) {
            acknowledged = selected_->write(byte);
        }
    }
    ++bytes_;
    if (!acknowledged) ++refused_;
    record(i2c::write(byte, acknowledged ? I2cAck::ack : I2cAck::nack));
    return acknowledged;
}

std::uint8_t I2cBus::read() {
    std::uint8_t byte = 0xFF;  // SDA released: the pull-ups give ones
    // Reads leave the byte position alone, so refusals count written bytes only.
    if (owner_ && selected_ && reading_) byte = selected_->read();
    ++bytes_;
    record(i2c::read(byte, I2cAck::none));
    return byte;
}

void I2cBus::acknowledge(bool ack) {
    // Only a read still without an answer is updated. When the log is full, the newest read is not
    // in it, and this check keeps an older, answered one from being overwritten.
    if (!log_.empty() && log_.back().kind == I2cEvent::Kind::read && log_.back().ack == I2cAck::none)
        log_.back().ack = ack ? I2cAck::ack : I2cAck::nack;
    if (selected_ && reading_) selected_->acknowledged(ack);
}

bool I2cBus::stop(const void* master) {
    if (owner_ && owner_ != master) {  // not its frame to end
        ++collisions_;
        record(i2c::collision(I2cCondition::stop));
        return false;
    }
    // A collided STOP still ends the frame below, so the bus is free again although the master is
    // told it failed. With no owner, a STOP is logged and succeeds.
    const bool collided = take_collision(I2cCondition::stop);
    if (collided) {
        ++collisions_;
        record(i2c::collision(I2cCondition::stop));
    } else {
        record(i2c::stop);
    }
    end_frame();
    return !collided;
}

void I2cBus::lines_low(const void* master, I2cCondition during) {
    ++collisions_;
    record(i2c::collision(during));
    // Another master's frame goes on; only the caller's own frame is given up.
    if (owner_ == master) end_frame();
}

void I2cBus::report(std::ostream& out) const {
    out << "i2c " << name() << " frames " << frames_ << " bytes " << bytes_ << " refused " << refused_ << " collisions "
        << collisions_;
    for (const auto& [hz, frames] : rates_) out << " rate " << hz << " rate-frames " << frames;
    if (unlogged_) out << " unlogged " << unlogged_;
    out << "\n";
}

// Returns false for an unknown action, a wrong argument count or an unknown condition name; a
// number that cannot be parsed throws from std::stoi.
bool I2cBus::handle(const std::string& action, const std::vector<std::string>& args) {
    if (args.size() != 1) return false;
    if (action == "nack") {
        nack_byte(std::stoi(args[0]));
    } else if (action == "collide") {
        static const char* const names[] = {"start", "restart", "stop"};
        const auto* it = std::find(std::begin(names), std::end(names), args[0]);
        if (it == std::end(names)) return false;
        // The index in the table becomes the enumerator, so both must keep the same order.
        collide(static_cast<I2cCondition>(it - std::begin(names)));
    } else if (action == "absent" || action == "present") {
        // Base 0 accepts hexadecimal and decimal alike: "0x50" and "80" name the same 7-bit
        // address.
        set_absent(static_cast<std::uint8_t>(std::stoi(args[0], nullptr, 0)), action == "absent");
    } else {
        return false;
    }
    return true;
}

}  // namespace sim
