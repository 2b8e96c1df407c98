// The glass of a monochrome panel as text lines and as a PNG picture.
#include "sim/devices/graphic_panel.h"

#include <png.h>

#include <cstdio>
#include <stdexcept>

namespace sim {

// Builds one string of width_ characters per row, '#' where pixel() is true and '.' elsewhere;
// report() and write_png() both work from this text.
std::vector<std::string> GraphicPanel::rows() const {
    std::vector<std::string> out;
    for (int y = 0; y < height_; ++y) {
        std::string row(static_cast<std::size_t>(width_), '.');
        for (int x = 0; x < width_; ++x)
            if (pixel(x, y)) row[static_cast<std::size_t>(x)] = '#';
        out.push_back(row);
    }
    return out;
}

// Counts the set pixels of a w by h rectangle. Parts outside the panel are skipped before pixel()
// is asked, so x = -2 with w = 5 counts columns 0 to 2 only, and a zero or negative size gives 0.
int GraphicPanel::count(int x, int y, int w, int h) const {
    int n = 0;
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            if (i >= 0 && j >= 0 && i < width_ && j < height_ && pixel(i, j)) ++n;
    return n;
}

void GraphicPanel::report(std::ostream& out) const {
    out << kind() << ' ' << name() << " size " << width_ << 'x' << height_ << (lit() ? " on" : " off") << '\n';
    int y = 0;
    for (const std::string& row : rows()) {
        char head[24];  // room for any int, so the optimiser sees no truncation
        std::snprintf(head, sizeof head, " row %02d ", y++);
        out << kind() << ' ' << name() << head << row << '\n';
    }
}

void GraphicPanel::write_png(const std::string& path, int scale) const {
    write_dots_png(path, rows(), dark_dots(), scale);
}

// Each character becomes a square of scale by scale grey pixels. The width comes from the first
// row, so the other rows must be at least as long, and scale must be positive because it is also a
// divisor below.
void write_dots_png(const std::string& path, const std::vector<std::string>& rows, bool dark_dots, int scale) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) throw std::runtime_error("cannot write " + path);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this setjmp, which then returns non-zero, so one
    // branch cleans up for failures here and in the calls below. The null tests come first because
    // png_jmpbuf needs a valid png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        throw std::runtime_error("libpng failed on " + path);
    }
    png_init_io(png, file);
    const int w = rows.empty() ? 0 : static_cast<int>(rows[0].size()) * scale, h = static_cast<int>(rows.size()) * scale;
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_GRAY,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const png_byte on = dark_dots ? 0x20 : 0xF0, off = dark_dots ? 0xC8 : 0x10;
    std::vector<png_byte> line(static_cast<std::size_t>(w));
    for (int y = 0; y < h; ++y) {
        const std::string& row = rows[static_cast<std::size_t>(y / scale)];
        for (int x = 0; x < w; ++x) line[static_cast<std::size_t>(x)] = row[static_cast<std::size_t>(x / scale)] == '#' ? on : off;
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

// A file that can't be read or decoded gives a default-constructed picture rather than an
// exception, unlike the writer above.
GreyPicture read_grey_png(const std::string& path) {
    GreyPicture picture;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return picture;
    // The format must be set between the two read calls: it makes libpng convert to one grey byte
    // per pixel, and PNG_IMAGE_SIZE depends on it.
    image.format = PNG_FORMAT_GRAY;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
        png_image_free(&image);
        return picture;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.assign(pixels.begin(), pixels.end());
    return picture;
}

}  // namespace sim
