// The grants of the lock-step.
#include "sim/bench_lockstep.h"

#include <algorithm>

namespace sim::bench {

namespace {
Ps add(Ps a, Ps b) { return a == never || b == never || a > never - b ? never : a + b; }
}  // namespace

std::vector<Ps> grants(const std::vector<Standing>& boards, const std::vector<std::vector<bool>>& joined) {
    const std::size_t n = boards.size();
    auto linked = [&](std::size_t i, std::size_t j) { return i != j && boards[i].alive && boards[j].alive && joined[i][j]; };
    std::vector<Ps> earliest(n, never);
    for (std::size_t i = 0; i < n; ++i)
        if (boards[i].alive) earliest[i] = std::min(boards[i].out, boards[i].owed);
    // Each pass carries the answers one board further along a chain; n passes reach them all.
    for (std::size_t pass = 0; pass < n; ++pass)
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                if (linked(i, j)) earliest[i] = std::min(earliest[i], add(earliest[j], boards[j].lead));
    std::vector<Ps> granted(n, never);
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = 0; j < n; ++j)
            if (linked(i, j)) granted[i] = std::min(granted[i], earliest[j]);
    return granted;
}

}  // namespace sim::bench
