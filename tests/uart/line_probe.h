// A probe on a serial line for the UART tests: it keeps every edge of a pin with its cycle and
// measures the bit time of a 0x55 frame, whose ten bits alternate (start 0, 1, 0, ... 0, stop 1),
// from its first edge to its last.
#pragma once
#include <vector>

#include "sim/board.h"

namespace test {

class LineProbe {
public:
    LineProbe(sim::Board& board, sim::Pin pin) {
        board.pins().on_change(pin, [this](bool level, sim::Cycles at) { edges.push_back({level, at}); });
    }
    struct Edge {
        bool level;
        sim::Cycles at;
    };
    std::vector<Edge> edges;

    // The bit time in cycles of the last 0x55 frame on the line, or 0 if its ten edges are not there.
    double bit_cycles_of_0x55() const {
        if (edges.size() < 10) return 0;
        const std::size_t first = edges.size() - 10;
        for (std::size_t i = 0; i < 10; ++i)
            if (edges[first + i].level != (i % 2 == 1)) return 0;
        return static_cast<double>(edges.back().at - edges[first].at) / 9.0;
    }
};

}  // namespace test
