// Virtual time of the simulated chip, in CPU cycles, and the event queue that peripherals use to
// finish their work at the moment the hardware would.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>

namespace sim {

using Cycles = std::uint64_t;

// Why a run of firmware code stopped. Thrown from inside a register access, so that a program
// that never returns can be ended; firmware code itself never sees it.
struct Stop {
    enum class Reason { time_budget, idle, software_reset, fault };
    Reason reason;
    Cycles at;
    std::string message;
};
const char* to_string(Stop::Reason reason);

class Scheduler {
public:
    using Id = std::uint64_t;

    Cycles now() const { return now_; }
    Id at(Cycles when, std::function<void()> action);
    Id after(Cycles delay, std::function<void()> action) { return at(now_ + delay, std::move(action)); }
    void cancel(Id id);
    bool pending(Id id) const;

    // Run every event due up to `until` in time order, then stand at `until`.
    // Past the budget the run stops with Stop::time_budget.
    void advance_to(Cycles until);
    void advance(Cycles cycles) { advance_to(now_ + cycles); }

    void set_budget(Cycles budget) { budget_ = budget; }
    Cycles budget() const { return budget_; }

private:
    struct Key {
        Cycles when;
        Id id;
        bool operator<(const Key& other) const { return when != other.when ? when < other.when : id < other.id; }
    };
    std::map<Key, std::function<void()>> events_;
    std::map<Id, Cycles> when_of_;
    Cycles now_ = 0;
    Cycles budget_ = ~Cycles{0};
    Id next_id_ = 1;
};

}  // namespace sim
