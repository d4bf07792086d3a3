// An 8-bit RGB picture, rows top to bottom as X stores them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    std::uint8_t r = 0;
    std::uint8_t g = 0;
    std::uint8_t b = 0;
};

struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels; // width * height, row-major from the top

    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

Image make_image(int width, int height);

// Writes the picture as an 8-bit RGB PNG. Throws std::runtime_error on failure.
void write_png(const Image& image, const std::string& path);

// Reads an 8-bit RGB or RGBA PNG (alpha dropped). Throws std::runtime_error on failure.
Image read_png(const std::string& path);
