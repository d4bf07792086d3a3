// halvorinde-bench: measures the viewer and the probe against their floors
// (the same work written straight on Xlib and GLX), from outside, as a user
// would see them, on a private Xvfb:
//
//   first_frame  exec to the first moment the window shows the triangle
//   probe        the probe's exec to exit, five runs a round
//   rss          the viewer's peak resident memory (wait4)
//   redrawN      at N x N: mark a region, send an expose, time until the
//                triangle is back; one expose at a time, since GLUT
//                coalesces pending redisplays
//
// Rounds alternate which program goes first. Prints a table of median, min
// and max for each figure with the ratio ours/floor of the medians, the
// plot's path, and last a line of the ratios.
//
//   halvorinde-bench [--rounds N] [--sizes 320,1024,...] [--redraws N] [--plot FILE.png]
//                    [--viewer PATH] [--probe PATH] [--floor-viewer PATH] [--floor-probe PATH]
//                    [--run-under "COMMAND ARG..."]
//
// The four programs default to those of this build. --run-under starts
// each measured program as COMMAND ARG... PROGRAM (words apart by spaces),
// as scripts/bench --arch runs another architecture's under qemu-user; then
// the timed process and the one wait4 reports on is the emulator, and rss
// is its peak with the program inside.

#include "child_process.h"
#include "expected_frame.h"
#include "x_window.h"
#include "xvfb.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <iterator>
#include <map>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

struct Programs {
    std::string viewer;
    std::string probe;
    std::vector<std::string> run_under; // an emulator and its arguments, or empty
};

struct Options {
    int rounds = 15;
    std::vector<int> sizes = {320, 1024, 2048, 4096};
    int redraws = 20;
    std::string plot;
    Programs ours{HALVORINDE_VIEWER_PATH, HALVORINDE_PROBE_PATH, {}};
    Programs floor{HALVORINDE_FLOOR_VIEWER_PATH, HALVORINDE_FLOOR_PROBE_PATH, {}};
};

// What exec gets for `program`: the program, after the emulator if any.
std::vector<std::string> command_for(const Programs& programs, const std::string& program)
{
    std::vector<std::string> argv = programs.run_under;
    argv.push_back(program);
    return argv;
}

struct Samples {
    std::vector<double> first_frame_ms;
    std::vector<double> probe_ms;
    std::vector<double> rss_kib;
    std::map<int, std::vector<double>> redraw_ms;
};

double ms_since(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Probe {
    int x = 0;
    int y = 0;
    Rgb colour;
};

// Three points on the triangle's vertical axis, well inside it, with the
// colours the scene gives them at this window size.
std::vector<Probe> probe_points(int width, int height)
{
    std::vector<Probe> points;
    const double f = 1.0 / std::tan(22.5 * std::acos(-1.0) / 180.0);
    for (const double eye_y : {-0.15, -1.0 / 12.0, 0.05}) {
        const int row = static_cast<int>((1.0 - f * eye_y) * height / 2.0);
        const int col = width / 2;
        const ExpectedPixel pixel = expected_pixel(width, height, col, row);
        if (pixel.kind != PixelKind::interior) {
            throw std::runtime_error("probe point outside the triangle");
        }
        points.push_back({col, row, pixel.colour});
    }
    return points;
}

bool shows_triangle(Display* dpy, Window window, const std::vector<Probe>& points)
{
    return std::all_of(points.begin(), points.end(),
                       [&](const Probe& p) { return colour_matches(p.colour, pixel_at(dpy, window, p.x, p.y)); });
}

void await_triangle(Display* dpy, Window window, const std::vector<Probe>& points)
{
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (!shows_triangle(dpy, window, points)) {
        if (Clock::now() > deadline) {
            throw std::runtime_error("the triangle did not appear within 60 s");
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Frames still pending from a resize (GLUT may draw once for the new size
// and once more for the expose that comes with it) must land before a
// redraw is timed, or one of them would pass for the redraw. `frame` is
// what the resize took to show the triangle: under an emulator a 4096 x 4096
// frame alone takes longer than the fixed wait, so two of it are added.
void settle(Clock::duration frame = Clock::duration::zero())
{
    std::this_thread::sleep_for(std::chrono::milliseconds(250) + 2 * frame);
}

// Paints over the probe points, then asks for a repaint and times it.
double redraw_ms(Display* dpy, Window window, const std::vector<Probe>& points)
{
    const GC gc = XCreateGC(dpy, window, 0, nullptr);
    XSetForeground(dpy, gc, 0xff00ffUL);
    const auto [low, high] =
        std::minmax_element(points.begin(), points.end(), [](const Probe& a, const Probe& b) { return a.y < b.y; });
    XFillRectangle(dpy, window, gc, low->x - 2, low->y - 2, 5, static_cast<unsigned>(high->y - low->y + 5));
    XFreeGC(dpy, gc);
    XSync(dpy, False);
    if (shows_triangle(dpy, window, points)) {
        throw std::runtime_error("a frame nobody asked for painted over the mark");
    }
    const auto start = Clock::now();
    XClearArea(dpy, window, 0, 0, 0, 0, True);
    XFlush(dpy);
    await_triangle(dpy, window, points);
    return ms_since(start);
}

// Reaps the child within `timeout`; returns its status and resource use.
// Polled finely, since exit times are measured by it.
int reap(Child& child, rusage& usage, std::chrono::seconds timeout)
{
    const auto status = wait_for_exit(child, timeout, &usage, std::chrono::microseconds(50));
    if (!status) {
        kill_child(child);
        throw std::runtime_error("a program did not end in time");
    }
    return *status;
}

// On a server of its own: a server still freeing what a viewer left
// behind would slow the probe down. A few runs a round, as one run is short
// and noisy.
void measure_probe(const Programs& programs, Samples& samples)
{
    Xvfb server = start_xvfb(640, 480);
    try {
        for (int run = 0; run < 5; ++run) {
            const auto start = Clock::now();
            Child probe = spawn(command_for(programs, programs.probe), server.display);
            rusage usage{};
            const int status = reap(probe, usage, std::chrono::seconds(30));
            samples.probe_ms.push_back(ms_since(start));
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                throw std::runtime_error(programs.probe + " did not exit 0");
            }
        }
    } catch (...) {
        stop_xvfb(server);
        throw;
    }
    stop_xvfb(server);
}

void measure(const Programs& programs, const Options& options, Samples& samples)
{
    measure_probe(programs, samples);

    Xvfb server = start_xvfb(4352, 4352); // room for 4096 x 4096 at (100, 100)
    Display* dpy = nullptr;
    Child viewer;
    try {
        dpy = open_display(server.display);
        const auto start = Clock::now();
        viewer = spawn(command_for(programs, programs.viewer), server.display);
        const Window window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(60));
        if (window == None) {
            throw std::runtime_error(programs.viewer + " showed no window");
        }
        await_triangle(dpy, window, probe_points(320, 320));
        samples.first_frame_ms.push_back(ms_since(start));
        settle();

        for (const int size : options.sizes) {
            const std::vector<Probe> points = probe_points(size, size);
            const auto resized = Clock::now();
            if (!resize_window(dpy, window, size, size, std::chrono::seconds(30))) {
                throw std::runtime_error("the window did not take the size " + std::to_string(size));
            }
            await_triangle(dpy, window, points);
            settle(Clock::now() - resized);
            for (int i = 0; i < options.redraws; ++i) {
                samples.redraw_ms[size].push_back(redraw_ms(dpy, window, points));
            }
        }
        send_delete_window(dpy, window);
        rusage usage{};
        const int status = reap(viewer, usage, std::chrono::seconds(30));
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            throw std::runtime_error(programs.viewer + " did not end with status 0");
        }
        samples.rss_kib.push_back(static_cast<double>(usage.ru_maxrss));
    } catch (...) {
        kill_child(viewer);
        if (dpy != nullptr) {
            XCloseDisplay(dpy);
        }
        stop_xvfb(server);
        throw;
    }
    XCloseDisplay(dpy);
    stop_xvfb(server);
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

struct Figure {
    std::string name;
    std::string unit;
    std::vector<double> ours;
    std::vector<double> floor;
};

std::vector<Figure> figures(const Samples& ours, const Samples& floor, const Options& options)
{
    std::vector<Figure> all = {
        {"first_frame", "ms", ours.first_frame_ms, floor.first_frame_ms},
        {"probe", "ms", ours.probe_ms, floor.probe_ms},
        {"rss", "KiB", ours.rss_kib, floor.rss_kib},
    };
    std::transform(options.sizes.begin(), options.sizes.end(), std::back_inserter(all), [&](int size) {
        return Figure{"redraw" + std::to_string(size), "ms", ours.redraw_ms.at(size), floor.redraw_ms.at(size)};
    });
    return all;
}

std::string fixed(double value, int decimals)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

void print_table(const std::vector<Figure>& all, int rounds)
{
    std::cout << "rounds: " << rounds << "\n";
    std::cout << std::left << std::setw(14) << "figure" << std::setw(6) << "unit" << std::right << std::setw(11)
              << "ours med" << std::setw(10) << "min" << std::setw(10) << "max" << std::setw(11) << "floor med"
              << std::setw(10) << "min" << std::setw(10) << "max" << std::setw(12) << "ours/floor"
              << "\n";
    for (const Figure& f : all) {
        const auto [omin, omax] = std::minmax_element(f.ours.begin(), f.ours.end());
        const auto [fmin, fmax] = std::minmax_element(f.floor.begin(), f.floor.end());
        std::cout << std::left << std::setw(14) << f.name << std::setw(6) << f.unit << std::right << std::setw(11)
                  << fixed(median(f.ours), 2) << std::setw(10) << fixed(*omin, 2) << std::setw(10) << fixed(*omax, 2)
                  << std::setw(11) << fixed(median(f.floor), 2) << std::setw(10) << fixed(*fmin, 2) << std::setw(10)
                  << fixed(*fmax, 2) << std::setw(12) << fixed(median(f.ours) / median(f.floor), 3) << "\n";
    }
}

void write_plot(const Samples& ours, const Samples& floor, const Options& options)
{
    const std::string data = options.plot + ".dat";
    {
        std::ofstream out(data);
        out << "# pixels ours_median_ms floor_median_ms\n";
        for (const int size : options.sizes) {
            out << static_cast<long>(size) * size << " " << median(ours.redraw_ms.at(size)) << " "
                << median(floor.redraw_ms.at(size)) << "\n";
        }
    }
    const std::string script = options.plot + ".gp";
    {
        std::ofstream out(script);
        out << "set terminal png size 900,560\n"
            << "set output '" << options.plot << "'\n"
            << "set title 'Redraw latency after an expose (median of " << options.redraws << " x " << options.rounds
            << " rounds)'\n"
            << "set xlabel 'window pixels'\nset ylabel 'ms'\nset key left top\nset grid\n"
            << "plot '" << data << "' using 1:2 with linespoints title 'Halvorinde (GLUT)', '" << data
            << "' using 1:3 with linespoints title 'floor (Xlib + GLX)'\n";
    }
    Child gnuplot = spawn({"gnuplot", script}, "", "");
    rusage usage{};
    const int status = reap(gnuplot, usage, std::chrono::seconds(60));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("gnuplot could not draw " + options.plot);
    }
}

std::vector<int> parse_sizes(const std::string& list)
{
    std::vector<int> sizes;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) {
        const int size = std::stoi(item);
        if (size < 64 || size > 4096) {
            throw std::runtime_error("sizes must be between 64 and 4096");
        }
        sizes.push_back(size);
    }
    return sizes;
}

std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

Options parse(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--rounds" && has_value) {
            options.rounds = std::stoi(argv[++i]);
        } else if (arg == "--sizes" && has_value) {
            options.sizes = parse_sizes(argv[++i]);
        } else if (arg == "--redraws" && has_value) {
            options.redraws = std::stoi(argv[++i]);
        } else if (arg == "--plot" && has_value) {
            options.plot = argv[++i];
        } else if (arg == "--viewer" && has_value) {
            options.ours.viewer = argv[++i];
        } else if (arg == "--probe" && has_value) {
            options.ours.probe = argv[++i];
        } else if (arg == "--floor-viewer" && has_value) {
            options.floor.viewer = argv[++i];
        } else if (arg == "--floor-probe" && has_value) {
            options.floor.probe = argv[++i];
        } else if (arg == "--run-under" && has_value) {
            options.ours.run_under = words(argv[++i]);
            options.floor.run_under = options.ours.run_under;
        } else {
            throw std::runtime_error("usage: halvorinde-bench [--rounds N] [--sizes 320,1024,...] [--redraws N] "
                                     "[--plot FILE.png] [--viewer PATH] [--probe PATH] [--floor-viewer PATH] "
                                     "[--floor-probe PATH] [--run-under \"COMMAND ARG...\"]");
        }
    }
    if (options.rounds < 1 || options.redraws < 1 || options.sizes.empty()) {
        throw std::runtime_error("rounds, redraws and sizes must not be empty");
    }
    return options;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        const Programs& ours = options.ours;
        const Programs& floor = options.floor;
        Samples ours_samples;
        Samples floor_samples;
        for (int round = 0; round < options.rounds; ++round) {
            std::cerr << "round " << round + 1 << " of " << options.rounds << "\n";
            if (round % 2 == 0) {
                measure(ours, options, ours_samples);
                measure(floor, options, floor_samples);
            } else {
                measure(floor, options, floor_samples);
                measure(ours, options, ours_samples);
            }
        }
        const std::vector<Figure> all = figures(ours_samples, floor_samples, options);
        print_table(all, options.rounds);
        if (!ours.run_under.empty()) {
            std::cout << "run under: " << ours.run_under.front()
                      << " (rss is its peak with the program inside, not the program's alone)\n";
        }
        if (!options.plot.empty()) {
            write_plot(ours_samples, floor_samples, options);
            std::cout << "plot: " << options.plot << "\n";
        }
        std::cout << "ratios:";
        for (const Figure& f : all) {
            std::cout << " " << f.name << "=" << fixed(median(f.ours) / median(f.floor), 2);
        }
        std::cout << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "halvorinde-bench: " << e.what() << "\n";
        return 1;
    }
}
