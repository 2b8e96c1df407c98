// The slave boards' LEDs D0-D3 as a 4-bit number at a moment of a run.
#pragma once
#include <string>

#include "sim/image_run.h"

namespace test {

inline int leds_as_number(const sim::ImageRun& run, double at) {
    int value = 0;
    for (int bit = 0; bit < 4; ++bit) {
        bool lit = false;
        for (const auto& c : run.led("D" + std::to_string(bit)))
            if (c.seconds <= at) lit = c.lit;
        value |= lit << bit;
    }
    return value;
}

}  // namespace test
