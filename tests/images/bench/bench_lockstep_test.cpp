// The lock-step's grants on standings such as the benches' boards report them (bench time in
// picoseconds): nothing another board could still do reaches a board in a past it has run.
#include <gtest/gtest.h>

#include "sim/bench_lockstep.h"

namespace {

using sim::bench::never;
using sim::bench::Standing;

const std::vector<std::vector<bool>> two = {{false, true}, {true, false}};

// An I2C master may end a byte at any moment (out = now); its slave only answers, half a bit
// (5 us) after a byte acts. The slave runs no further than the master stands; the master runs
// half a bit ahead, or up to an answer still owed.
TEST(BenchLockstep, AnI2cSlaveFollowsItsMasterWhichRunsHalfABitAhead) {
    const Standing master{true, 1'000'000, 5'000'000, never}, slave{true, never, never, never};
    EXPECT_EQ(sim::bench::grants({master, slave}, two), (std::vector<sim::bench::Ps>{6'000'000, 1'000'000}));
    Standing owing = slave;
    owing.owed = 3'000'000;  // the acknowledge of a byte that acted at 1 us is due at 3 us
    EXPECT_EQ(sim::bench::grants({master, owing}, two)[0], 3'000'000u);
}

// Three radio boards standing at different times, none transmitting: each may run to where the
// earliest other could first put a frame's end on the air (now + 130 us settling + the shortest
// frame); a frame already settling brings that closer.
TEST(BenchLockstep, RadioBoardsRunToTheEarliestFrameAnotherCouldSend) {
    const std::vector<std::vector<bool>> air = {{false, true, true}, {true, false, true}, {true, true, false}};
    const sim::bench::Ps settle = 130'000'000, shortest = 12'500'000;
    std::vector<Standing> boards = {{true, 0 + settle + shortest, settle, never},
                                    {true, 40'000'000 + settle + shortest, settle, never},
                                    {true, 90'000'000 + settle + shortest, settle, never}};
    EXPECT_EQ(sim::bench::grants(boards, air),
              (std::vector<sim::bench::Ps>{40'000'000 + settle + shortest, settle + shortest, settle + shortest}));
    boards[2].out = 20'000'000;  // its frame ends at 20 us
    EXPECT_EQ(sim::bench::grants(boards, air)[0], 20'000'000u);
    EXPECT_EQ(sim::bench::grants(boards, air)[2], settle + shortest);
}

// Boards not joined hold nothing back of each other; a board that has ended holds nobody.
TEST(BenchLockstep, OnlyJoinedLiveBoardsHoldEachOtherBack) {
    const std::vector<std::vector<bool>> pair_and_loner = {{false, true, false}, {true, false, false}, {false, false, false}};
    const Standing master{true, 1'000, 5'000, never}, slave{true, never, never, never}, loner{true, 7, 7, 7};
    const auto g = sim::bench::grants({master, slave, loner}, pair_and_loner);
    EXPECT_EQ(g[0], 6'000u);
    EXPECT_EQ(g[2], never);
    Standing ended = master;
    ended.alive = false;
    EXPECT_EQ(sim::bench::grants({ended, slave, loner}, pair_and_loner)[1], never);
}

// Answers carry along a chain: the first board owes an answer at 50, which the middle answers 20
// later; so the middle may act at 70, which bounds the last board although the first is not
// joined to it.
TEST(BenchLockstep, AnswersCarryAlongAChainOfBoards) {
    const std::vector<std::vector<bool>> chain = {{false, true, false}, {true, false, true}, {false, true, false}};
    const Standing first{true, never, 20, 50}, middle{true, never, never, never}, last{true, never, never, never};
    const auto g = sim::bench::grants({first, middle, last}, chain);
    EXPECT_EQ(g[1], 50u);
    EXPECT_EQ(g[2], 70u);
    EXPECT_EQ(g[0], 70u);
}

}  // namespace
