// I2C bus logs as the register transactions of one chip, for tests of drivers that move one
// register per frame: "W23=20" is a write of 0x20 to register 0x23 (several bytes: "W32=59 49"),
// "R28=5A" a read of register 0x28 that returned 0x5A, its last byte not acknowledged as a read
// ends. A frame of any other shape, or one for another chip, shows as its bus log.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "sim/i2c_bus.h"

namespace test {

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
