// Boards on a bench: several images, each in its own process with its own board, run in
// lock-step on one virtual time by the bench runner (sim/runner/bench_main.cpp). What joins them:
// one radio air for every nRF24L01, and wires between two boards' I2C or SPI modules.
//
// Time on the bench is counted in picoseconds, so boards with different crystals share it. Each
// board runs until the time the runner grants it, then reports where it stands and what it put
// on the air or the wires, and waits for its next grant. A grant never passes the earliest moment
// at which another board could still act on this one (see bench_main.cpp), so a run gives the same
// result every time.
//
// The image runner (image_main.cpp) calls open() before the board is wired, join() once it is,
// and leave() when the run has ended. Board files leave out their scripted stand-ins for the
// other board while active() is true.
#pragma once
#include <cstdint>
#include <string>

namespace sim {

class Board;

namespace bench {

using Ps = std::uint64_t;
constexpr Ps never = ~Ps{0};
std::string ps_text(Ps t);              // decimal, "-" for never
Ps parse_ps(const std::string& text);

// This process runs one board of a bench.
bool active();
// Takes the runner's end of the bench channel and reads the set-up: the board's place on the
// bench and the wires it is on.
void open(int fd);
// Wires the board's radios and buses to the bench and takes part in the lock-step from now on.
void join(Board& board);
// The run has ended (time budget, idle, fault or main returned): the last messages and goodbye.
void leave();

}  // namespace bench
}  // namespace sim
