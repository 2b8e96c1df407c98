// The event queue of the virtual clock: order, cancelling, and the time budget.
#include <gtest/gtest.h>

#include <string>

#include "sim/time.h"

namespace {

using sim::Cycles;
using sim::Scheduler;

TEST(Scheduler, RunsEventsByTimeAndThoseOfOneCycleInTheOrderTheyWereMade) {
    Scheduler clock;
    std::string order;
    clock.at(300, [&] { order += 'c'; });
    clock.at(100, [&] {
        order += 'a';
        clock.after(0, [&] { order += 'x'; });  // due at once: still in this advance, after 'b'
    });
    clock.at(100, [&] { order += 'b'; });
    clock.at(200, [&] { order += 'd'; });
    clock.advance_to(250);
    EXPECT_EQ(order, "abxd");
    EXPECT_EQ(clock.now(), 250u);
    clock.advance(50);
    EXPECT_EQ(order, "abxdc");
    EXPECT_EQ(clock.now(), 300u);
}

// A model keeps the id of its event after the event has run or been cancelled, and may hold 0
// for "none"; cancelling such an id must leave the events pending now alone, including one made
// after the old one was gone.
TEST(Scheduler, CancellingAnIdThatIsNoLongerPendingTouchesNoOtherEvent) {
    Scheduler clock;
    int ran = 0, kept = 0;
    const Scheduler::Id done = clock.at(10, [&] { ++ran; });
    clock.advance_to(10);
    const Scheduler::Id dropped = clock.at(20, [&] { ++ran; });
    clock.cancel(dropped);
    EXPECT_FALSE(clock.pending(done));
    EXPECT_FALSE(clock.pending(dropped));
    const auto cancel_stale = [&] {
        for (Scheduler::Id stale : {done, dropped, dropped, Scheduler::Id{0}}) clock.cancel(stale);
    };
    cancel_stale();  // with nothing pending
    const Scheduler::Id later = clock.at(30, [&] { ++kept; });
    const Scheduler::Id other = clock.at(30, [&] { ++kept; });
    cancel_stale();  // and with two events pending
    EXPECT_TRUE(clock.pending(later));
    EXPECT_TRUE(clock.pending(other));
    EXPECT_FALSE(clock.pending(0));
    clock.advance_to(40);
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(kept, 2);
}

TEST(Scheduler, TheBudgetStopsTheRunWithEventsBeyondItNotRun) {
    Scheduler clock;
    clock.set_budget(1000);
    bool early = false, late = false;
    clock.at(1000, [&] { early = true; });
    clock.at(1001, [&] { late = true; });
    clock.advance_to(1000);  // up to the budget itself is allowed
    EXPECT_TRUE(early);
    try {
        clock.advance(1);
        ADD_FAILURE() << "the run went past its budget";
    } catch (const sim::Stop& stop) {
        EXPECT_EQ(stop.reason, sim::Stop::Reason::time_budget);
        EXPECT_EQ(stop.at, 1000u);
    }
    EXPECT_FALSE(late);
    EXPECT_EQ(clock.now(), Cycles{1000});
}

}  // namespace
