// What an external chip's model found wrong with the way it was driven (a wrong SPI mode, a cut
// frame, a bit out of tolerance): every fault counted, the first few kept with their time.
#pragma once
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "sim/chip.h"

namespace sim {

class FaultLog {
public:
    struct Fault {
        Cycles at;
        std::string what;
    };
    static constexpr std::size_t kept_limit = 20;

    void add(Cycles at, std::string what) {
        ++count_;
        if (kept_.size() < kept_limit) kept_.push_back({at, std::move(what)});
    }
    std::size_t count() const { return count_; }
    const std::vector<Fault>& kept() const { return kept_; }
    // "<kind> <name> fault <seconds> <what>", one line per kept fault.
    void report(std::ostream& out, const Chip& chip, const std::string& kind, const std::string& name) const {
        for (const Fault& f : kept_) {
            char at[32];
            std::snprintf(at, sizeof at, "%.9f", chip.seconds(f.at));
            out << kind << ' ' << name << " fault " << at << ' ' << f.what << "\n";
        }
    }

private:
    std::vector<Fault> kept_;
    std::size_t count_ = 0;
};

}  // namespace sim
