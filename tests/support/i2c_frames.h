// I2C frames in tests of chip drivers and their models: a master that puts frames straight on a
// board's bus (no chip module, no virtual time of its own), the bus logs of register
// transactions as the I2C module makes them, and a bus log read back as those transactions.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"

namespace test {

// A master on the bus outside the chip: whole frames at once, at the present virtual time.
class DirectMaster {
public:
    // `address`: the chip whose registers write() and read() reach.
    explicit DirectMaster(sim::I2cBus& bus, std::uint8_t address = 0) : bus_(bus), address_(address) {}

    // START (a repeated START after a frame left without STOP), the bytes, then STOP unless
    // `then_stop` is false. Whether each byte was acknowledged; a refused byte ends the bytes
    // sent, and a START that collides sends none.
    std::vector<bool> frame(const std::vector<std::uint8_t>& bytes, bool then_stop = true) {
        std::vector<bool> acks;
        if (bus_.start(this)) {
            for (std::uint8_t b : bytes) {
                acks.push_back(bus_.write(b));
                if (!acks.back()) break;
            }
        }
        if (then_stop) bus_.stop(this);
        return acks;
    }

    // START, the address byte for reading, `count` bytes (each acknowledged but the last), STOP.
    // Empty when the address byte is refused.
    std::vector<std::uint8_t> read_frame(std::uint8_t address_byte, std::size_t count) {
        std::vector<std::uint8_t> bytes;
        if (bus_.start(this) && bus_.write(address_byte)) {
            for (std::size_t i = 0; i < count; ++i) {
                bytes.push_back(bus_.read());
                bus_.acknowledge(i + 1 < count);
            }
        }
        bus_.stop(this);
        return bytes;
    }

    // A register-pointer read: the address byte and `pointer` bytes without STOP, then the read
    // after a repeated START. Empty, after a STOP, when a byte of the pointer is refused.
    std::vector<std::uint8_t> read_from(std::uint8_t address_byte, const std::vector<std::uint8_t>& pointer,
                                        std::size_t count) {
        std::vector<std::uint8_t> head{address_byte};
        head.insert(head.end(), pointer.begin(), pointer.end());
        if (!all_acknowledged(frame(head, false), head.size())) {
            bus_.stop(this);
            return {};
        }
        return read_frame(static_cast<std::uint8_t>(address_byte | 1), count);
    }

    // Writes `bytes` from register `reg` on (several bytes: the chip's own pointer rule); false
    // when a byte is refused.
    bool write(std::uint8_t reg, const std::vector<std::uint8_t>& bytes) {
        std::vector<std::uint8_t> all{address_byte(), reg};
        all.insert(all.end(), bytes.begin(), bytes.end());
        return all_acknowledged(frame(all), all.size());
    }
    bool write(std::uint8_t reg, std::uint8_t value) { return write(reg, std::vector<std::uint8_t>{value}); }

    // Reads `count` bytes from register `reg` on.
    std::vector<std::uint8_t> read(std::uint8_t reg, std::size_t count) { return read_from(address_byte(), {reg}, count); }
    std::uint8_t read(std::uint8_t reg) {
        const std::vector<std::uint8_t> bytes = read(reg, 1);
        return bytes.empty() ? 0 : bytes[0];
    }

private:
    std::uint8_t address_byte() const { return static_cast<std::uint8_t>(address_ << 1); }
    static bool all_acknowledged(const std::vector<bool>& acks, std::size_t sent) {
        return acks.size() == sent && (acks.empty() || acks.back());
    }

    sim::I2cBus& bus_;
    std::uint8_t address_;
};

// START, control byte, register, the bytes, STOP, each byte acknowledged: the I2C module's write
// of registers from `reg` on.
inline sim::I2cLog register_write(std::uint8_t control_byte, std::uint8_t reg, const std::vector<std::uint8_t>& bytes) {
    using namespace sim::i2c;
    sim::I2cLog log{start, write(control_byte, ack), write(reg, ack)};
    for (std::uint8_t b : bytes) log.push_back(write(b, ack));
    log.push_back(stop);
    return log;
}
inline sim::I2cLog register_write(std::uint8_t control_byte, std::uint8_t reg, std::uint8_t value) {
    return register_write(control_byte, reg, std::vector<std::uint8_t>{value});
}

// START, control byte, register, repeated START, control byte + 1, the bytes (each acknowledged
// but the last), STOP: the I2C module's read of registers from `reg` on.
inline sim::I2cLog register_read(std::uint8_t control_byte, std::uint8_t reg, const std::vector<std::uint8_t>& bytes) {
    using namespace sim::i2c;
    sim::I2cLog log{start, write(control_byte, ack), write(reg, ack), restart,
                    write(static_cast<std::uint8_t>(control_byte + 1), ack)};
    for (std::size_t i = 0; i < bytes.size(); ++i) log.push_back(read(bytes[i], i + 1 < bytes.size() ? ack : nack));
    log.push_back(stop);
    return log;
}
inline sim::I2cLog register_read(std::uint8_t control_byte, std::uint8_t reg, std::uint8_t value) {
    return register_read(control_byte, reg, std::vector<std::uint8_t>{value});
}

inline sim::I2cLog operator+(sim::I2cLog a, const sim::I2cLog& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Bus logs read back as the register transactions of one chip, for tests of drivers that move
// one register per frame: "W23=20" is a write of 0x20 to register 0x23 (several bytes: "W32=59
// 49"), "R28=5A" a read of register 0x28 that returned 0x5A, its last byte not acknowledged as a
// read ends. A frame of any other shape, or one for another chip, shows as its bus log.

inline std::string hex_byte(std::uint8_t byte) {
    char text[4];
    std::snprintf(text, sizeof text, "%02X", byte);
    return text;
}

// One frame from START to STOP as "W.." or "R..", or empty if it has another shape.
inline std::string register_frame(const sim::I2cLog& frame, std::uint8_t control_byte) {
    using Kind = sim::I2cEvent::Kind;
    const std::size_t n = frame.size();
    auto acknowledged_write = [&](std::size_t i) { return frame[i].kind == Kind::write && frame[i].ack == sim::I2cAck::ack; };
    if (n < 5 || frame[0].kind != Kind::start || frame[n - 1].kind != Kind::stop || !acknowledged_write(1) ||
        frame[1].byte != control_byte || !acknowledged_write(2))
        return "";
    const std::string target = hex_byte(frame[2].byte) + "=";
    std::string bytes;
    if (frame[3].kind == Kind::restart) {
        if (n < 7 || !acknowledged_write(4) || frame[4].byte != control_byte + 1) return "";
        for (std::size_t i = 5; i + 1 < n; ++i) {
            const sim::I2cAck expected = i + 2 == n ? sim::I2cAck::nack : sim::I2cAck::ack;
            if (frame[i].kind != Kind::read || frame[i].ack != expected) return "";
            bytes += (bytes.empty() ? "" : " ") + hex_byte(frame[i].byte);
        }
        return "R" + target + bytes;
    }
    for (std::size_t i = 3; i + 1 < n; ++i) {
        if (!acknowledged_write(i)) return "";
        bytes += (bytes.empty() ? "" : " ") + hex_byte(frame[i].byte);
    }
    return "W" + target + bytes;
}

inline std::vector<std::string> register_frames(const sim::I2cLog& log, std::uint8_t control_byte) {
    using Kind = sim::I2cEvent::Kind;
    std::vector<std::string> frames;
    std::size_t begin = 0;
    while (begin < log.size()) {
        std::size_t end = begin;
        while (end + 1 < log.size() && log[end].kind != Kind::stop && log[end].kind != Kind::collision) ++end;
        const sim::I2cLog frame(log.begin() + static_cast<std::ptrdiff_t>(begin),
                                log.begin() + static_cast<std::ptrdiff_t>(end + 1));
        const std::string shown = register_frame(frame, control_byte);
        frames.push_back(shown.empty() ? sim::to_string(frame) : shown);
        begin = end + 1;
    }
    return frames;
}

}  // namespace test
