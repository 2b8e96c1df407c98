// Event queue of the virtual clock.
#include "sim/time.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

namespace sim {

// Turns time texts into numbers and runs queued actions in order of virtual time. The Scheduler
// keeps due times in heap_ and the actions in slots_, tied together by an id that holds the slot
// number. Cancelling empties the slot at once but leaves the heap entry until it reaches the top,
// where drop_cancelled() discards it and refreshes first_due_. run_until() moves now_ from one due
// time to the next.
const char* to_string(Stop::Reason reason) {
    switch (reason) {
        case Stop::Reason::time_budget: return "time budget";
        case Stop::Reason::idle: return "idle";
        case Stop::Reason::software_reset: return "software reset";
        case Stop::Reason::fault: return "fault";
    }
    return "?";
}

// "2.5ms" is read as 2.5 with end at 3, so the unit is "ms" and the result is {0.0025, false}. The
// flag is true when the number counts cycles instead of seconds.
TimeText parse_time_text(const std::string& text) {
    const std::string quoted = "\"" + text + "\"";
    const std::string units = "(s, ms, us, ns or cyc)";
    const auto not_a_time = [&] { return std::invalid_argument(quoted + " is not a time: give a number and a unit " + units); };
    const auto too_long = [&] {
        return std::invalid_argument(quoted + " is out of range: at most " + std::to_string(static_cast<long>(max_virtual_seconds)) + " s");
    };
    // std::stod alone would take leading blanks, "inf", "nan" and hexadecimal numbers; a time
    // starts with a digit or a point (or a minus sign, refused below in its own words).
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text[0])) || text[0] == '.' || text[0] == '-')) throw not_a_time();
    double number = 0;
    std::size_t end = 0;
    try {
        number = std::stod(text, &end);
    } catch (const std::out_of_range&) {
        throw too_long();
    } catch (const std::invalid_argument&) {
        throw not_a_time();
    }
    // "-inf" and "-nan" pass the first-character test and std::stod accepts them. NaN compares
    // false with everything, so both range checks below would let it through.
    if (!std::isfinite(number)) throw not_a_time();
    if (number < 0) throw std::invalid_argument(quoted + " is negative");
    const std::string unit = text.substr(end);
    if (unit == "cyc") return {number, true};
    double scale = 0;
    if (unit == "s") scale = 1;
    else if (unit == "ms") scale = 1e-3;
    else if (unit == "us") scale = 1e-6;
    else if (unit == "ns") scale = 1e-9;
    else if (unit.empty()) throw std::invalid_argument(quoted + " has no unit " + units);
    else throw std::invalid_argument(quoted + ": no such unit \"" + unit + "\" " + units);
    if (number * scale > max_virtual_seconds) throw too_long();
    return {number * scale, false};
}

Scheduler::Id Scheduler::at(Cycles when, std::function<void()> action) {
    // A time already past becomes now_, so run_until() never sets the clock back.
    if (when < now_) when = now_;
    std::uint32_t slot;
    if (free_slots_.empty()) {
        slot = static_cast<std::uint32_t>(slots_.size());
        slots_.emplace_back();
    } else {
        slot = free_slots_.back();
        free_slots_.pop_back();
    }
    // The sequence number above the slot bits gives a reused slot a new id, so an old id does not
    // match the slot's next action.
    const Id id = (next_sequence_++ << slot_bits) | slot;
    slots_[slot].id = id;
    slots_[slot].action = std::move(action);
    heap_.push_back({when, id});
    std::push_heap(heap_.begin(), heap_.end(), std::greater<>{});
    if (when < first_due_) first_due_ = when;
    return id;
}

void Scheduler::cancel(Id id) {
    if (!live(id)) return;
    slots_[slot_of(id)].action = nullptr;
    free_slot(slot_of(id));
    drop_cancelled();
}

bool Scheduler::pending(Id id) const { return live(id); }

void Scheduler::free_slot(std::uint32_t slot) {
    slots_[slot].id = 0;
    free_slots_.push_back(slot);
}

// With entries at 10 and 20 cancelled and 30 live, both are popped and first_due_ becomes 30.
// Cancelled entries below a live top stay. An empty heap gives the all-ones value.
void Scheduler::drop_cancelled() {
    while (!heap_.empty()) {
        const Entry& top = heap_.front();
        if (live(top.id)) break;
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
        heap_.pop_back();
    }
    first_due_ = heap_.empty() ? ~Cycles{0} : heap_.front().when;
}

void Scheduler::run_until(Cycles until) {
    const Cycles limit = until > budget_ ? budget_ : until;
    while (!heap_.empty() && heap_.front().when <= limit) {
        // The entry is copied, and its slot freed, before the action runs, because the action may
        // itself call at() or cancel() and change heap_ and slots_. Its own id is no longer
        // pending by then.
        const Entry next = heap_.front();
        std::pop_heap(heap_.begin(), heap_.end(), std::greater<>{});
        heap_.pop_back();
        const std::uint32_t slot = slot_of(next.id);
        std::function<void()> action = std::move(slots_[slot].action);
        slots_[slot].action = nullptr;
        free_slot(slot);
        drop_cancelled();
        now_ = next.when;
        action();
    }
    if (limit > now_) now_ = limit;
    // With a budget of 1000 and until at 1500, everything due up to and including 1000 runs first,
    // and then Stop is thrown.
    if (until > budget_) throw Stop{Stop::Reason::time_budget, now_, "the run's time budget is used up"};
}

}  // namespace sim
