// A timed event of an external-chip model (the next sample, the end of a conversion, a crystal's
// start-up, a clock chip's next second): at most one is pending; starting it again replaces the
// pending one, and it is cancelled when the model goes away. It counts the events that have
// ended, for the models' report lines. An action that starts its own timer again makes it
// periodic.
#pragma once
#include <cstdint>
#include <functional>

#include "sim/chip.h"

namespace sim {

class DeviceTimer {
public:
    DeviceTimer(Chip& chip, std::function<void()> action) : chip_(chip), action_(std::move(action)) {}
    ~DeviceTimer() { cancel(); }
    DeviceTimer(const DeviceTimer&) = delete;
    DeviceTimer& operator=(const DeviceTimer&) = delete;

    void start(double after_seconds) { start_at(chip_.now() + chip_.cycles(after_seconds)); }
    // At a moment of virtual time; at once if it has passed.
    void start_at(Cycles when) {
        cancel();
        id_ = chip_.clock().at(when, [this] {
            id_ = 0;
            ++ended_;
            action_();
        });
    }
    void cancel() {
        chip_.clock().cancel(id_);
        id_ = 0;
    }
    bool running() const { return id_ != 0; }
    std::uint64_t ended() const { return ended_; }  // events that have come, not cancelled

private:
    Chip& chip_;
    std::function<void()> action_;
    Scheduler::Id id_ = 0;
    std::uint64_t ended_ = 0;
};

}  // namespace sim
