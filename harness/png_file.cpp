/*
 * Makes blank pictures and moves them to and from PNG files through libpng, with the pixel vector
 * itself as libpng's buffer. A failed call becomes an exception that carries libpng's message.
 */
#include "image.h"

#include <png.h>
#include <stdexcept>

// libpng's simplified API: no setjmp error handling to get wrong.

Image make_image(int width, int height)
{
    Image image;
    image.width = width;
    image.height = height;
    // Widened before multiplying, so that the product is not computed in int. New pixels are
    // black, from Rgb's defaults.
    image.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    return image;
}

void write_png(const Image& image, const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    static_assert(sizeof(Rgb) == 3, "rows are passed to libpng as packed RGB bytes");
    // The first 0 asks for no conversion to 8 bits, the second for rows packed without padding.
    if (png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr) == 0) {
        const std::string reason = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot write " + path + ": " + reason);
    }
}

Image read_png(const std::string& path)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        throw std::runtime_error("cannot read " + path + ": " + png.message);
    }
    // Set between the two calls: the first fills in the file's own format and size, the second
    // converts to the format found here.
    png.format = PNG_FORMAT_RGB;
    Image image = make_image(static_cast<int>(png.width), static_cast<int>(png.height));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
        const std::string reason = png.message;
        png_image_free(&png);
        throw std::runtime_error("cannot read " + path + ": " + reason);
    }
    return image;
}
