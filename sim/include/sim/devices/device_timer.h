// A timed event of an external-chip model (the next sample, the end of a conversion): at most
// one is pending; starting it again replaces the pending one, and it is cancelled when the
// model goes away. An action that starts its own timer again makes it periodic.
#pragma once
#include <functional>

#include "sim/chip.h"

namespace sim {

class DeviceTimer {
public:
    DeviceTimer(Chip& chip, std::function<void()> action) : chip_(chip), action_(std::move(action)) {}
    ~DeviceTimer() { stop(); }
    DeviceTimer(const DeviceTimer&) = delete;
    DeviceTimer& operator=(const DeviceTimer&) = delete;

    void start(double after_seconds) {
        stop();
        id_ = chip_.clock().after(chip_.cycles(after_seconds), [this] {
            id_ = 0;
            action_();
        });
    }
    void stop() {
        chip_.clock().cancel(id_);
        id_ = 0;
    }
    bool pending() const { return id_ != 0; }

private:
    Chip& chip_;
    std::function<void()> action_;
    Scheduler::Id id_ = 0;
};

}  // namespace sim
