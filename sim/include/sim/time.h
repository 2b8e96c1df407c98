// Virtual time of the simulated chip, in CPU cycles, and the event queue that peripherals use to
// finish their work at the moment the hardware would.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

// A stretch of virtual time as the runners and scripts write it: a number and its unit, s, ms, us,
// ns or cyc (CPU cycles), such as 5s, 2.5ms or 1000cyc. The number is finite and not negative, and
// a time in seconds is at most max_virtual_seconds (about 11.6 days: far beyond any run, and well
// inside the bench's 64-bit picosecond clock). Anything else throws std::invalid_argument with a
// message that quotes the text.
inline constexpr double max_virtual_seconds = 1e6;
struct TimeText {
    double number;  // in the unit
    bool cycles;    // the unit is cyc; otherwise `number` is in seconds
};
TimeText parse_time_text(const std::string& text);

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
    void advance_to(Cycles until) {
        // Every register access advances the clock: with no event due and the budget not
        // reached, that is one comparison.
        if (until < first_due_ && until <= budget_) {
            if (until > now_) now_ = until;
            return;
        }
        run_until(until);
    }
    void advance(Cycles cycles) { advance_to(now_ + cycles); }

    void set_budget(Cycles budget) { budget_ = budget; }
    Cycles budget() const { return budget_; }

private:
    void run_until(Cycles until);
    bool live(Id id) const { return id != 0 && slot_of(id) < slots_.size() && slots_[slot_of(id)].id == id; }
    void free_slot(std::uint32_t slot);
    void drop_cancelled();

    // The queue is a binary heap of (when, id): the earliest first, and among events due at the
    // same cycle the one scheduled first. An id carries its action's slot in its low bits, so
    // that pending() and cancel() need no search; a cancelled event's heap entry stays behind
    // until it comes to the top, and is dropped there.
    static constexpr unsigned slot_bits = 24;
    static std::uint32_t slot_of(Id id) { return static_cast<std::uint32_t>(id & ((Id{1} << slot_bits) - 1)); }
    struct Entry {
        Cycles when;
        Id id;
        bool operator>(const Entry& other) const { return when != other.when ? when > other.when : id > other.id; }
    };
    struct Slot {
        Id id = 0;  // 0: free
        std::function<void()> action;
    };
    std::vector<Entry> heap_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> free_slots_;
    Cycles now_ = 0;
    Cycles first_due_ = ~Cycles{0};  // when the earliest event is due (all ones: none)
    Cycles budget_ = ~Cycles{0};
    Id next_sequence_ = 1;
};

}  // namespace sim
