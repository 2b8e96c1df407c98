// Reads a graphic panel's glass back from an image's report: the rows of '#' and '.', and the
// 5 x 7 text in a run of character cells, matched against the drawing layer's font.
#pragma once
#include <string>
#include <vector>

#include "display_utilities.h"
#include "sim/image_run.h"

namespace test {

// The characters of `cells` 5 x 8 cells at a pitch of 6 from (x, y), with `dot(x, y)` telling a
// foreground pixel; '?' for a cell that matches no glyph.
template <class Dot>
std::string read_5x7_text(Dot dot, int x, int y, int cells) {
    std::string out;
    for (int c = 0; c < cells; ++c) {
        char found = '?';
        for (int ch = 0x20; ch < 0x80 && found == '?'; ++ch) {
            bool same = true;
            for (int i = 0; i < 5 && same; ++i)
                for (int r = 0; r < 8 && same; ++r)
                    same = dot(x + c * 6 + i, y + r) == bool((font_5x7[ch - 0x20][i] >> r) & 1);
            if (same) found = static_cast<char>(ch);
        }
        out += found;
    }
    return out;
}

struct PanelGlass {
    std::vector<std::string> rows;
    bool on = false;

    // "<kind> <part> row NN ..##.." lines of the report.
    static PanelGlass from(const sim::ImageRun& run, const std::string& kind, const std::string& part) {
        PanelGlass glass;
        for (const auto& r : run.lines(kind, part)) {
            if (r.size() == 5 && r[2] == "row") glass.rows.push_back(r[4]);
            if (r.size() >= 5 && r[2] == "size") glass.on = r[4] == "on";
        }
        return glass;
    }
    bool dot(int x, int y) const {
        return y >= 0 && y < static_cast<int>(rows.size()) && x >= 0 && x < static_cast<int>(rows[y].size()) &&
               rows[y][x] == '#';
    }
    int count(int x, int y, int w, int h) const {
        int n = 0;
        for (int j = y; j < y + h; ++j)
            for (int i = x; i < x + w; ++i) n += dot(i, j);
        return n;
    }
    std::string text(int x, int y, int cells) const {
        return read_5x7_text([this](int i, int j) { return dot(i, j); }, x, y, cells);
    }
};

}  // namespace test
