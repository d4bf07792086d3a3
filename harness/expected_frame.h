// What the viewer's window must show at a given size, computed from the
// scene's numbers alone: the triangle's eye-space corners and colours, the
// perspective matrix of the published gluPerspective formula (fovy 45,
// aspect width/height, near 0.1, far 100), the GL viewport transform, and
// barycentric interpolation of the corner colours. All corners share one
// depth, so perspective-correct and screen-linear interpolation agree.
#pragma once

#include "image.h"

#include <string>
#include <vector>

enum class PixelKind : unsigned char {
    interior, // centre more than the margin inside every edge: colour must match
    exterior, // centre more than the margin outside some edge: must be black
    edge,     // too close to an edge to call; not compared
};

struct ExpectedFrame {
    Image colour;                // the interpolated colour where interior, black elsewhere
    std::vector<PixelKind> kind; // per pixel, same layout as colour
    long interior_count = 0;
    long exterior_count = 0;
};

// The margin, in pixels, on either side of an edge that is left uncompared.
constexpr double edge_margin = 1.5;

// Per-channel tolerance for interior pixels, in 1/255 steps.
constexpr int colour_tolerance = 2;

// Whether each channel is within colour_tolerance of the expected one.
bool colour_matches(Rgb expected, Rgb observed);

ExpectedFrame expected_frame(int width, int height);

// What a window shows when its frame was drawn for its size, `right`, into
// a buffer of `buffer_width` x `buffer_height` that was put at its top-left
// corner: the buffer holds the frame's lower-left corner (GL counts rows from
// the bottom); the rest of the window is black. Mesa's software winsys does
// this with the first frame after a resize that comes before the first swap.
ExpectedFrame drawn_into_a_smaller_buffer(const ExpectedFrame& right, int buffer_width, int buffer_height);

struct ExpectedPixel {
    PixelKind kind = PixelKind::exterior;
    Rgb colour; // black unless interior
};

// One pixel of expected_frame(width, height), without computing the rest.
ExpectedPixel expected_pixel(int width, int height, int x, int y);

struct FrameComparison {
    long interior_compared = 0;
    long exterior_compared = 0;
    long mismatches = 0;
    std::string first_mismatch; // "at (x, y): expected ... observed ..."
};

// Compares a window grab with the expectation; a size mismatch counts as
// one mismatch and compares nothing else.
FrameComparison compare_frame(const ExpectedFrame& expected, const Image& actual);

// Red where a compared pixel is off, grey where it matches, black where
// it was not compared.
Image difference_image(const ExpectedFrame& expected, const Image& actual);
