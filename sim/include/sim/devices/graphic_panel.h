// The glass of a monochrome dot-matrix panel: what a person sees, pixel by pixel, whatever
// controller drives it. Report lines, the ASCII picture and the PNG file come from here; the
// controller models say which pixel is dark or lit.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "sim/board.h"

namespace sim {

class GraphicPanel : public BoardPart {
public:
    GraphicPanel(Board& board, std::string name, int width, int height)
        : BoardPart(board, std::move(name)), width_(width), height_(height) {}

    int width() const { return width_; }
    int height() const { return height_; }
    // True where the glass shows a foreground dot (dark on an LCD, lit on an OLED).
    virtual bool pixel(int x, int y) const = 0;
    virtual std::string kind() const = 0;  // first field of the report lines
    virtual bool lit() const { return true; }  // false while the panel shows nothing at all

    // Rows of '#' (foreground) and '.'.
    std::vector<std::string> rows() const;
    // Foreground dots inside the rectangle of width w and height h at (x, y).
    int count(int x, int y, int w, int h) const;
    // One byte a pixel, 0 black and 255 white, as the glass looks (dark dots on a light LCD,
    // light dots on a dark OLED); written as an 8-bit grey PNG, each pixel `scale` times.
    void write_png(const std::string& path, int scale = 4) const;

    // "<kind> <name> size 128x64", "<kind> <name> row 07 ..##..", one line a row.
    void report(std::ostream& out) const override;

protected:
    virtual bool dark_dots() const = 0;  // LCD: foreground is dark

private:
    int width_, height_;
};

// Rows of '#' and '.' as the glass looks, written as write_png writes a panel.
void write_dots_png(const std::string& path, const std::vector<std::string>& rows, bool dark_dots, int scale = 4);

// An 8-bit grey picture read from a PNG file; empty when the file is missing or not a PNG.
struct GreyPicture {
    int width = 0, height = 0;
    std::vector<unsigned char> pixels;  // row by row
    bool operator==(const GreyPicture&) const = default;
};
GreyPicture read_grey_png(const std::string& path);

}  // namespace sim
