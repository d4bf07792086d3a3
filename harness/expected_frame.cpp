/*
 * Works out which pixels of a window the triangle must colour, and judges a grabbed image against
 * that. scene_in_window projects the corners, then classify sorts a pixel into interior, exterior
 * or edge; expected_frame runs it over the whole window, expected_pixel for a single pixel.
 * compare_frame and difference_image walk the result beside a grab of the same size, index by
 * index, and share colour_matches and is_black, so the counts and the picture agree.
 */
#include "expected_frame.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace {

struct Corner {
    double x, y, z; // eye coordinates
    double r, g, b; // colour
};

// The scene the viewer must draw.
constexpr Corner scene[3] = {
    {0.5, -0.25, -1.0, 0.5, 0.0, 0.0},
    {-0.5, -0.25, -1.0, 0.0, 0.5, 0.0},
    {0.0, 0.25, -1.0, 0.0, 0.0, 1.0},
};

struct Point {
    double x, y;
};

// Eye coordinates to window coordinates (origin bottom-left, in pixels).
Point to_window(const Corner& c, int width, int height)
{
    const double pi = std::acos(-1.0);
    const double aspect = static_cast<double>(width) / static_cast<double>(height);
    // The cotangent of half the 45 degree field of view, taken in radians: about 2.414.
    const double f = 1.0 / std::tan(45.0 / 2.0 * pi / 180.0);
    // Rows 1, 2 and 4 of the gluPerspective matrix; clip w = -z.
    const double clip_x = f / aspect * c.x;
    const double clip_y = f * c.y;
    const double clip_w = -c.z;
    const double ndc_x = clip_x / clip_w;
    const double ndc_y = clip_y / clip_w;
    // Maps -1..1 onto the window's width and height. At 100 x 100 the first corner has ndc (1.207,
    // -0.604) and lands at (110.4, 19.8): a corner may lie outside the window, and is not clipped,
    // since the edges are still right for the pixels within.
    return {(ndc_x + 1.0) * width / 2.0, (ndc_y + 1.0) * height / 2.0};
}

// Twice the signed area of the triangle a, b, c.
double cross(Point a, Point b, Point c)
{
    // Positive when a, b, c run counter-clockwise with y upwards, negative when clockwise, zero
    // when they lie on one line.
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

// Signed distance of p from the line a->b, positive on the triangle's side.
double edge_distance(Point a, Point b, Point p, double orientation)
{
    // The cross product grows with the length of a->b, so dividing by that length leaves pixels.
    // The line runs on past both a and b.
    return orientation * cross(a, b, p) / std::hypot(b.x - a.x, b.y - a.y);
}

std::uint8_t to_byte(double v)
{
    // Clamped first, since a weighted sum can stray just outside 0..1 and the cast would wrap.
    // Halves round up: 0.5 gives 127.5, hence 128.
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0), 1.0) * 255.0));
}

std::string describe(Rgb c)
{
    std::ostringstream out;
    out << "(" << int(c.r) << ", " << int(c.g) << ", " << int(c.b) << ")";
    return out.str();
}

bool is_black(Rgb c)
{
    return c.r == 0 && c.g == 0 && c.b == 0;
}

// The projected corners, in the order of scene, with what classify needs for each pixel. area
// keeps the sign and the factor two of cross.
struct SceneInWindow {
    Point v[3];
    double area;
    double orientation;
};

SceneInWindow scene_in_window(int width, int height)
{
    SceneInWindow s{
        {to_window(scene[0], width, height), to_window(scene[1], width, height), to_window(scene[2], width, height)},
        0.0,
        1.0};
    s.area = cross(s.v[0], s.v[1], s.v[2]);
    // The corners run right, left, top, which is clockwise: at 100 x 100 the area is about -7286
    // and the orientation -1. Without this factor the inside would have negative distances.
    s.orientation = s.area > 0 ? 1.0 : -1.0;
    return s;
}

ExpectedPixel classify(const SceneInWindow& s, int height, int col, int row)
{
    // Pixel centre in GL window coordinates; X's row 0 is the top.
    const Point p{col + 0.5, height - row - 0.5};
    // Each distance is taken from the edge opposite the corner of the same number, so d0 belongs
    // to the edge between corners 1 and 2.
    const Point* v = s.v;
    const double d0 = edge_distance(v[1], v[2], p, s.orientation);
    const double d1 = edge_distance(v[2], v[0], p, s.orientation);
    const double d2 = edge_distance(v[0], v[1], p, s.orientation);
    if (d0 > edge_margin && d1 > edge_margin && d2 > edge_margin) {
        // Barycentric weights: the share of the area opposite each corner.
        const double w0 = cross(p, v[1], v[2]) / s.area;
        // Both areas carry the same sign, so the weights come out positive inside without the
        // orientation. The third is what remains, which makes the sum one.
        const double w1 = cross(v[0], p, v[2]) / s.area;
        const double w2 = 1.0 - w0 - w1;
        return {PixelKind::interior,
                {
                    to_byte(w0 * scene[0].r + w1 * scene[1].r + w2 * scene[2].r),
                    to_byte(w0 * scene[0].g + w1 * scene[1].g + w2 * scene[2].g),
                    to_byte(w0 * scene[0].b + w1 * scene[1].b + w2 * scene[2].b),
                }};
    }
    // Being clearly outside one edge is enough. Distances 10, 4 and -2 make an exterior pixel; 10,
    // 4 and -1 leave it an edge.
    if (d0 < -edge_margin || d1 < -edge_margin || d2 < -edge_margin) {
        return {PixelKind::exterior, {}};
    }
    return {PixelKind::edge, {}};
}

} // namespace

bool colour_matches(Rgb expected, Rgb observed)
{
    // The bytes are widened to int before the subtraction, so a difference can be negative. An
    // expected 128 accepts 126 to 130.
    return std::abs(expected.r - observed.r) <= colour_tolerance &&
           std::abs(expected.g - observed.g) <= colour_tolerance &&
           std::abs(expected.b - observed.b) <= colour_tolerance;
}

ExpectedPixel expected_pixel(int width, int height, int x, int y)
{
    return classify(scene_in_window(width, height), height, x, y);
}

ExpectedFrame expected_frame(int width, int height)
{
    ExpectedFrame frame;
    frame.colour = make_image(width, height);
    frame.kind.assign(frame.colour.pixels.size(), PixelKind::edge);
    const SceneInWindow s = scene_in_window(width, height);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const ExpectedPixel pixel = classify(s, height, col, row);
            const std::size_t i = static_cast<std::size_t>(row) * width + col;
            frame.kind[i] = pixel.kind;
            frame.colour.pixels[i] = pixel.colour;
            // Edge pixels enter neither count, so the two need not add up to width times height.
            frame.interior_count += pixel.kind == PixelKind::interior ? 1 : 0;
            frame.exterior_count += pixel.kind == PixelKind::exterior ? 1 : 0;
        }
    }
    return frame;
}

FrameComparison compare_frame(const ExpectedFrame& expected, const Image& actual)
{
    FrameComparison result;
    const Image& want = expected.colour;
    if (actual.width != want.width || actual.height != want.height) {
        std::ostringstream out;
        out << "size: expected " << want.width << "x" << want.height << " observed " << actual.width << "x"
            << actual.height;
        // The pixels cannot be paired by index when the sizes differ, so this returns before the
        // loop.
        result.mismatches = 1;
        result.first_mismatch = out.str();
        return result;
    }
    for (int y = 0; y < want.height; ++y) {
        for (int x = 0; x < want.width; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * want.width + x;
            const Rgb seen = actual.pixels[i];
            bool ok = true;
            if (expected.kind[i] == PixelKind::interior) {
                ++result.interior_compared;
                ok = colour_matches(want.pixels[i], seen);
            } else if (expected.kind[i] == PixelKind::exterior) {
                ++result.exterior_compared;
                ok = is_black(seen);
            }
            // Each mismatch is counted, but only the first in row order is described. An edge
            // pixel leaves ok true and so passes whatever its colour.
            if (!ok && result.mismatches++ == 0) {
                std::ostringstream out;
                out << (expected.kind[i] == PixelKind::interior ? "interior" : "exterior") << " pixel (" << x << ", "
                    << y << "): expected " << describe(want.pixels[i]) << " observed " << describe(seen);
                result.first_mismatch = out.str();
            }
        }
    }
    return result;
}

Image difference_image(const ExpectedFrame& expected, const Image& actual)
{
    const Image& want = expected.colour;
    Image diff = make_image(want.width, want.height);
    if (actual.width != want.width || actual.height != want.height) {
        // Still all black, which reads as nothing compared.
        return diff;
    }
    for (std::size_t i = 0; i < diff.pixels.size(); ++i) {
        const bool ok = expected.kind[i] == PixelKind::interior ? colour_matches(want.pixels[i], actual.pixels[i])
                                                                : is_black(actual.pixels[i]);
        if (expected.kind[i] != PixelKind::edge) {
            diff.pixels[i] = ok ? Rgb{64, 64, 64} : Rgb{255, 0, 0};
        }
    }
    return diff;
}

// Builds the expectation by moving pixels of `right`, not by projecting again, so each kind
// travels with its colour.
ExpectedFrame drawn_into_a_smaller_buffer(const ExpectedFrame& right, int buffer_width, int buffer_height)
{
    const int width = right.colour.width;
    const int height = right.colour.height;
    ExpectedFrame stale;
    stale.colour.width = width;
    stale.colour.height = height;
    stale.colour.pixels.resize(right.colour.pixels.size());
    stale.kind.assign(right.kind.size(), PixelKind::exterior);
    // The rows cut off at the frame's top. With a 300 high window and a 100 high buffer it is 200:
    // window row 0 shows frame row 200, and row 99 shows row 299.
    const int shift = height - buffer_height;
    for (int y = 0; y < std::min(buffer_height, height); ++y) {
        for (int x = 0; x < std::min(buffer_width, width); ++x) {
            const auto to = static_cast<std::size_t>(y) * width + x;
            const auto from = static_cast<std::size_t>(y + shift) * width + x;
            stale.kind[to] = right.kind[from];
            stale.colour.pixels[to] = right.colour.pixels[from];
        }
    }
    // Counted afresh, because the move drops some pixels of `right` and adds black ones that count
    // as exterior.
    for (const PixelKind kind : stale.kind) {
        stale.interior_count += kind == PixelKind::interior ? 1 : 0;
        stale.exterior_count += kind == PixelKind::exterior ? 1 : 0;
    }
    return stale;
}
