// The bench runner's grants: how far each board may run so that no other board can still act on
// it in a past it has already run.
#pragma once
#include <vector>

#include "sim/bench.h"

namespace sim::bench {

struct Standing {
    bool alive = true;
    Ps out = never;   // no message of its own acts earlier
    Ps lead = never;  // its messages' hardware answers are due at least this long after they act
    Ps owed = never;  // the earliest answer it still owes to messages it has not yet run past
};

// joined[i][j]: boards i and j can act on each other (both on the air, or wired together).
// The earliest time E_i at which board i could act on another is the least of its out, what it
// owes, and E_j + lead_j for every board j joined to it (its answers to j's next messages); the
// grant of board i is the least E of the boards joined to it, never where none is.
std::vector<Ps> grants(const std::vector<Standing>& boards, const std::vector<std::vector<bool>>& joined);

}  // namespace sim::bench
