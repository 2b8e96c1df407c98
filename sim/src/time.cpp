// Event queue of the virtual clock.
#include "sim/time.h"

namespace sim {

// Runs the virtual clock. Actions wait in a map ordered by time; advance_to takes them from the
// front and moves now_ to each one's time before running it. when_of_ keeps the time for each id
// so that cancel can rebuild the map key, so both maps must change together.
const char* to_string(Stop::Reason reason) {
    switch (reason) {
        case Stop::Reason::time_budget: return "time budget";
        case Stop::Reason::idle: return "idle";
        case Stop::Reason::software_reset: return "software reset";
        case Stop::Reason::fault: return "fault";
    }
    return "?";
}

Scheduler::Id Scheduler::at(Cycles when, std::function<void()> action) {
    // A time already past becomes now, so the clock never runs backwards.
    if (when < now_) when = now_;
    Id id = next_id_++;
    events_.emplace(Key{when, id}, std::move(action));
    when_of_.emplace(id, when);
    return id;
}

void Scheduler::cancel(Id id) {
    auto it = when_of_.find(id);
    if (it == when_of_.end()) return;
    events_.erase(Key{it->second, id});
    when_of_.erase(it);
}

bool Scheduler::pending(Id id) const { return when_of_.count(id) != 0; }

void Scheduler::advance_to(Cycles until) {
    const Cycles limit = until > budget_ ? budget_ : until;
    while (!events_.empty() && events_.begin()->first.when <= limit) {
        // Taken out before it runs, so the action can schedule or cancel freely.
        auto node = events_.extract(events_.begin());
        when_of_.erase(node.key().id);
        now_ = node.key().when;
        node.mapped()();
    }
    if (limit > now_) now_ = limit;
    if (until > budget_) throw Stop{Stop::Reason::time_budget, now_, "the run's time budget is used up"};
}

}  // namespace sim
