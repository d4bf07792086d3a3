// halvorinde-bench: measures the viewer and the probe against their floors
// (the same work written straight on Xlib and GLX), from outside, as a user
// would see them, on a private Xvfb or in one of the harness's display
// environments (--environment NAME, or all of them in turn):
//
//   first_frame  exec to the first moment the window shows the triangle
//   probe        the probe's exec to exit, five runs a round
//   rss          the viewer's peak resident memory (wait4)
//   redrawN      at N x N: mark a region, send an expose, time until the
//                triangle is back; one expose at a time, since GLUT
//                coalesces pending redisplays
//
// and the probe's phases (bench/phases.h) in three more runs a round with
// bench/phase_stamps.cpp preloaded, kept apart from the probe figure.
//
// An environment is started and checked as the tests start and check it
// (its evidence, and the renderer the stamped probe runs got where it names
// one), anew for each program in each round; the probe runs
// first, then the viewer, on its display with its client settings, and the
// window is looked at through its local display. Its screen (1024 x 768)
// cannot show the larger redraw sizes: those are measured once at the
// largest size it shows, and a tiled window only at its tile's size; the
// table's row says so.
//
// Rounds alternate which program goes first. Prints, per environment, its
// name, a table of median, min and max for each figure with the ratio
// ours/floor of the medians, the phase table, the plot's path, and a line
// of the ratios; after several environments, a summary of their ratios.
//
//   halvorinde-bench [--rounds N] [--sizes 320,1024,...] [--redraws N] [--plot FILE.png]
//                    [--environment NAME|all]
//                    [--viewer PATH] [--probe PATH] [--floor-viewer PATH] [--floor-probe PATH]
//                    [--run-under "COMMAND ARG..."]
//
// The four programs default to those of this build. --run-under starts
// each measured program as COMMAND ARG... PROGRAM (words apart by spaces),
// as scripts/bench --arch runs another architecture's under qemu-user; then
// the timed process and the one wait4 reports on is the emulator, rss is
// its peak with the program inside, and the phases are not stamped (the
// stamping library is this machine's, not the emulated program's).

#include "await_frame.h"
#include "checked_environment.h"
#include "child_process.h"
#include "expected_frame.h"
#include "phases.h"
#include "private_home.h"
#include "temp_dir.h"
#include "x_window.h"
#include "xvfb.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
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
    std::string environment; // empty: a plain Xvfb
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

// One redraw figure: the size it is measured at, and why when that is not
// the size asked for.
struct Redraw {
    std::string name;
    int width = 0;
    int height = 0;
    std::string note;
};

struct Samples {
    std::vector<double> first_frame_ms;
    std::vector<double> probe_ms;
    std::vector<double> rss_kib;
    std::map<std::string, std::vector<double>> redraw_ms;
    std::vector<std::vector<double>> phase_ms = std::vector<std::vector<double>>(phase_names().size());
    int stale_first_frames = 0; // tiled: first frames drawn for the size before, brought right by an expose
    std::string renderer;       // GL_RENDERER, as the stamped probe runs saw it
};

// What one environment's rounds measure, for both programs alike.
struct Plan {
    const DisplayEnvironment* environment = nullptr; // none: a plain Xvfb
    std::vector<Redraw> redraws;                     // fixed by the first window seen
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
        // The time measured is until the pixels read back right, which no
        // event tells: they are read again every 100 us.
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

// Frames still pending from a resize (GLUT may draw once for the new size
// and once more for the expose that comes with it) must land before a
// redraw is timed, or one of them would pass for the redraw. `frame` is
// what the resize took to show the triangle: under an emulator a 4096 x 4096
// frame alone takes longer than the fixed wait, so two of it are added.
// No event tells that no more frames are coming, hence the fixed wait.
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
// Its pidfd wakes the wait as it ends, since exit times are measured by it.
int reap(Child& child, rusage& usage, std::chrono::seconds timeout)
{
    const auto status = child.wait_for_exit(timeout, &usage);
    if (!status) {
        throw std::runtime_error("a program did not end in time");
    }
    return *status;
}

// The place one program's round runs in: a plain Xvfb of this size.
RunningEnvironment plain_xvfb(int width, int height)
{
    RunningEnvironment place;
    place.servers.push_back(start_xvfb(width, height));
    place.display = place.servers.back().display;
    place.x_display = place.display;
    return place;
}

struct Run {
    Clock::time_point exec;
    Clock::time_point reaped;
};

// One probe run to its end, which must be status 0.
Run run_probe(const Programs& programs, const RunningEnvironment& place, const std::vector<std::string>& extra_env)
{
    const std::string& probe = programs.probe;
    Run run;
    run.exec = Clock::now();
    Child child = spawn(command_for(programs, probe), place.display, {}, extra_env);
    rusage usage{};
    const int status = reap(child, usage, std::chrono::seconds(30));
    run.reaped = Clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(probe + " did not exit 0 (" + describe_wait_status(status) + ")");
    }
    return run;
}

// In the place given: on a plain Xvfb a server of its own, as one still
// freeing what a viewer left behind would slow the probe down. A few runs a
// round, as one run is short and noisy; then the runs whose phases are
// stamped, apart, so that the stamps cost the probe figure nothing. Where
// the environment names its renderer, the one the stamped runs got must be
// it, as the tests ask, so that a silent fall-back to the default driver
// is not measured in its name.
void measure_probe(const Programs& programs, const RunningEnvironment& place, const std::string& work_dir,
                   const DisplayEnvironment* environment, Samples& samples)
{
    const std::string& probe = programs.probe;
    for (int run = 0; run < 5; ++run) {
        const Run times = run_probe(programs, place, place.client_env);
        samples.probe_ms.push_back(std::chrono::duration<double, std::milli>(times.reaped - times.exec).count());
    }
    for (int run = 0; run < 3 && programs.run_under.empty(); ++run) {
        const std::string stamps = work_dir + "/stamps-" + std::to_string(run) + ".txt";
        std::vector<std::string> extra_env = place.client_env;
        extra_env.push_back("LD_PRELOAD=" HALVORINDE_PHASE_STAMPS_PATH);
        extra_env.push_back("HALVORINDE_PHASE_STAMPS=" + stamps);
        const Run times = run_probe(programs, place, extra_env);
        const StampedRun stamped = read_stamps(stamps, times.exec, times.reaped);
        if (environment != nullptr && stamped.renderer.find(environment->renderer) == std::string::npos) {
            throw std::runtime_error(std::string("this is not ") + environment->name + ": " + probe +
                                     "'s renderer is " + stamped.renderer + ", not " + environment->renderer);
        }
        samples.renderer = stamped.renderer;
        for (std::size_t phase = 0; phase < stamped.phases_ms.size(); ++phase) {
            samples.phase_ms[phase].push_back(stamped.phases_ms[phase]);
        }
    }
}

bool tiled(const Plan& plan)
{
    return plan.environment != nullptr && plan.environment->placement == Placement::tiled;
}

// The sizes asked for, where the screen shows them; the rest at once at the
// largest size the screen shows of the window where it is; a tiled window
// at its tile's size alone.
std::vector<Redraw> redraw_plan(Display* dpy, Window window, const Options& options, const Plan& plan)
{
    std::vector<Redraw> redraws;
    if (tiled(plan)) {
        const WindowGeometry tile = window_geometry(dpy, window);
        redraws.push_back({"redraw" + std::to_string(tile.width) + "x" + std::to_string(tile.height), tile.width,
                           tile.height, "at the tile's size: a tiled window takes no other"});
        return redraws;
    }
    const WindowGeometry screen = window_geometry(dpy, DefaultRootWindow(dpy));
    int x = 0;
    int y = 0;
    Window child = 0;
    XTranslateCoordinates(dpy, window, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    const int room = plan.environment == nullptr ? 4096 : std::min(screen.width - x, screen.height - y);
    std::string replaced;
    for (const int size : options.sizes) {
        if (size <= room) {
            redraws.push_back({"redraw" + std::to_string(size), size, size, ""});
        } else {
            replaced += (replaced.empty() ? "" : ",") + std::to_string(size);
        }
    }
    if (!replaced.empty()) {
        redraws.push_back({"redraw" + std::to_string(room), room, room,
                           "in place of " + replaced + ": the most the " + std::to_string(screen.width) + "x" +
                               std::to_string(screen.height) + " screen shows of a window at (" + std::to_string(x) +
                               "," + std::to_string(y) + ")"});
    }
    return redraws;
}

// Exec to the first frame. A tiled window takes its tile before it is
// mapped, and its first frame may be the one Mesa's software winsys draws
// into a buffer of the size before; one expose, as xrefresh gives, brings
// the right one, and that is the time taken then.
double first_frame_ms(Display* dpy, Window window, Clock::time_point start, const Plan& plan, Samples& samples)
{
    if (!tiled(plan)) {
        await_triangle(dpy, window, probe_points(320, 320));
        return ms_since(start);
    }
    const WindowGeometry tile = window_geometry(dpy, window);
    const ExpectedFrame right = expected_frame(tile.width, tile.height);
    const ExpectedFrame stale = drawn_into_a_smaller_buffer(right, 320, 320);
    const AwaitedOneOf shown = await_one_of(dpy, window, right, stale, std::chrono::seconds(60));
    if (shown.shown == 2) {
        ++samples.stale_first_frames;
        XClearArea(dpy, window, 0, 0, 0, 0, True);
        XFlush(dpy);
    }
    await_triangle(dpy, window, probe_points(tile.width, tile.height));
    return ms_since(start);
}

void measure_viewer(const Programs& programs, const Options& options, const RunningEnvironment& place, Plan& plan,
                    Samples& samples)
{
    const std::string& viewer = programs.viewer;
    const XConnection connection = open_display(place.x_display);
    Display* dpy = connection.get();
    const auto start = Clock::now();
    Child child = spawn(command_for(programs, viewer), place.display, {}, place.client_env);
    const Window window = wait_for_window(dpy, "Halvorinde", std::chrono::seconds(60));
    if (window == None) {
        throw std::runtime_error(viewer + " showed no window");
    }
    samples.first_frame_ms.push_back(first_frame_ms(dpy, window, start, plan, samples));
    settle();

    if (plan.redraws.empty()) {
        plan.redraws = redraw_plan(dpy, window, options, plan);
    }
    for (const Redraw& redraw : plan.redraws) {
        const std::vector<Probe> points = probe_points(redraw.width, redraw.height);
        if (!tiled(plan)) {
            const auto resized = Clock::now();
            if (!resize_window(dpy, window, redraw.width, redraw.height, std::chrono::seconds(30))) {
                throw std::runtime_error("the window did not take the size " + std::to_string(redraw.width) + "x" +
                                         std::to_string(redraw.height));
            }
            await_triangle(dpy, window, points);
            settle(Clock::now() - resized);
        }
        for (int i = 0; i < options.redraws; ++i) {
            samples.redraw_ms[redraw.name].push_back(redraw_ms(dpy, window, points));
        }
    }
    // Asked to close as a window manager asks it, under one or not.
    send_delete_window(dpy, window);
    rusage usage{};
    const int status = reap(child, usage, std::chrono::seconds(30));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error(viewer + " did not end with status 0");
    }
    samples.rss_kib.push_back(static_cast<double>(usage.ru_maxrss));
}

// One program's round: on plain Xvfbs, a small one for the probe and one
// with room for 4096 x 4096 at (100, 100) for the viewer; in an
// environment, one started and checked for both.
void measure(const Programs& programs, const Options& options, Plan& plan, Samples& samples)
{
    const TempDir work_folder("halvorinde-bench-");
    const std::string& work_dir = work_folder.path();
    RunningEnvironment place =
        plan.environment != nullptr ? start_checked(*plan.environment, work_dir) : plain_xvfb(640, 480);
    measure_probe(programs, place, work_dir, plan.environment, samples);
    if (plan.environment == nullptr) {
        // The probe's server ends before the viewer's starts.
        place = plain_xvfb(4352, 4352);
    }
    measure_viewer(programs, options, place, plan, samples);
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
    std::string note; // what was measured instead, when not what the name says
};

std::vector<Figure> figures(const Samples& ours, const Samples& floor, const Plan& plan)
{
    std::string first_frame_note;
    if (tiled(plan)) {
        first_frame_note = "at the tile's size, timed by whole-window grabs; first drawn for 320x320 and exposed "
                           "once: ours " +
                           std::to_string(ours.stale_first_frames) + ", floor " +
                           std::to_string(floor.stale_first_frames) + " times";
    }
    std::vector<Figure> all = {
        {"first_frame", "ms", ours.first_frame_ms, floor.first_frame_ms, first_frame_note},
        {"probe", "ms", ours.probe_ms, floor.probe_ms, ""},
        {"rss", "KiB", ours.rss_kib, floor.rss_kib, ""},
    };
    std::transform(plan.redraws.begin(), plan.redraws.end(), std::back_inserter(all), [&](const Redraw& redraw) {
        return Figure{redraw.name, "ms", ours.redraw_ms.at(redraw.name), floor.redraw_ms.at(redraw.name), redraw.note};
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
    std::cout << std::left << std::setw(16) << "figure" << std::setw(6) << "unit" << std::right << std::setw(11)
              << "ours med" << std::setw(10) << "min" << std::setw(10) << "max" << std::setw(11) << "floor med"
              << std::setw(10) << "min" << std::setw(10) << "max" << std::setw(12) << "ours/floor"
              << "\n";
    for (const Figure& f : all) {
        const auto [omin, omax] = std::minmax_element(f.ours.begin(), f.ours.end());
        const auto [fmin, fmax] = std::minmax_element(f.floor.begin(), f.floor.end());
        std::cout << std::left << std::setw(16) << f.name << std::setw(6) << f.unit << std::right << std::setw(11)
                  << fixed(median(f.ours), 2) << std::setw(10) << fixed(*omin, 2) << std::setw(10) << fixed(*omax, 2)
                  << std::setw(11) << fixed(median(f.floor), 2) << std::setw(10) << fixed(*fmin, 2) << std::setw(10)
                  << fixed(*fmax, 2) << std::setw(12) << fixed(median(f.ours) / median(f.floor), 3)
                  << (f.note.empty() ? "" : "  " + f.note) << "\n";
    }
}

// The probe's phases, ours beside the floor's, so that a change shows
// where it is.
void print_phases(const Samples& ours, const Samples& floor)
{
    std::cout << "probe phases (median ms of " << ours.phase_ms.front().size() << " stamped runs each):\n";
    std::cout << std::left << std::setw(14) << "phase" << std::right << std::setw(11) << "ours med" << std::setw(11)
              << "floor med" << std::setw(12) << "ours-floor"
              << "\n";
    for (std::size_t phase = 0; phase < phase_names().size(); ++phase) {
        const double o = median(ours.phase_ms[phase]);
        const double f = median(floor.phase_ms[phase]);
        std::cout << std::left << std::setw(14) << "phase_" + phase_names()[phase] << std::right << std::setw(11)
                  << fixed(o, 2) << std::setw(11) << fixed(f, 2) << std::setw(12) << fixed(o - f, 2) << "\n";
    }
}

void write_plot(const Samples& ours, const Samples& floor, const Options& options, const Plan& plan,
                const std::string& path)
{
    const std::string data = path + ".dat";
    {
        std::ofstream out(data);
        out << "# pixels ours_median_ms floor_median_ms\n";
        for (const Redraw& redraw : plan.redraws) {
            out << static_cast<long>(redraw.width) * redraw.height << " " << median(ours.redraw_ms.at(redraw.name))
                << " " << median(floor.redraw_ms.at(redraw.name)) << "\n";
        }
    }
    const std::string where = plan.environment == nullptr ? "" : std::string(", ") + plan.environment->name;
    const std::string script = path + ".gp";
    {
        std::ofstream out(script);
        out << "set terminal png size 900,560\n"
            << "set output '" << path << "'\n"
            << "set title 'Redraw latency after an expose (median of " << options.redraws << " x " << options.rounds
            << " rounds" << where << ")'\n"
            << "set xlabel 'window pixels'\nset ylabel 'ms'\nset key left top\nset grid\n"
            << "plot '" << data << "' using 1:2 with linespoints title 'Halvorinde (GLUT)', '" << data
            << "' using 1:3 with linespoints title 'floor (Xlib + GLX)'\n";
    }
    Child gnuplot = spawn({"gnuplot", script}, "", "");
    rusage usage{};
    const int status = reap(gnuplot, usage, std::chrono::seconds(60));
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw std::runtime_error("gnuplot could not draw " + path);
    }
}

// The plot's path for an environment: its name before the extension.
std::string plot_path(const Options& options, const Plan& plan)
{
    if (plan.environment == nullptr) {
        return options.plot;
    }
    const std::filesystem::path plot(options.plot);
    return (plot.parent_path() / (plot.stem().string() + "-" + plan.environment->name + plot.extension().string()))
        .string();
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
        } else if (arg == "--environment" && has_value) {
            options.environment = argv[++i];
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
                                     "[--plot FILE.png] [--environment NAME|all] [--viewer PATH] [--probe PATH] "
                                     "[--floor-viewer PATH] [--floor-probe PATH] [--run-under \"COMMAND ARG...\"]");
        }
    }
    if (options.rounds < 1 || options.redraws < 1 || options.sizes.empty()) {
        throw std::runtime_error("rounds, redraws and sizes must not be empty");
    }
    return options;
}

std::string ratios(const std::vector<Figure>& all)
{
    std::string line;
    for (const Figure& f : all) {
        line += " " + f.name + "=" + fixed(median(f.ours) / median(f.floor), 2);
    }
    return line;
}

// One environment's rounds and its tables; returns its ratios.
std::string bench(const Options& options, const DisplayEnvironment* environment)
{
    const Programs& ours = options.ours;
    const Programs& floor = options.floor;
    const std::string name = environment == nullptr ? "plain Xvfb" : environment->name;
    Plan plan{environment, {}};
    Samples ours_samples;
    Samples floor_samples;
    for (int round = 0; round < options.rounds; ++round) {
        std::cerr << name << ": round " << round + 1 << " of " << options.rounds << "\n";
        if (round % 2 == 0) {
            measure(ours, options, plan, ours_samples);
            measure(floor, options, plan, floor_samples);
        } else {
            measure(floor, options, plan, floor_samples);
            measure(ours, options, plan, ours_samples);
        }
    }
    const std::vector<Figure> all = figures(ours_samples, floor_samples, plan);
    std::cout << "environment: " << name << "\n";
    if (ours.run_under.empty()) {
        std::cout << "renderer: ours " << ours_samples.renderer << "; floor " << floor_samples.renderer << "\n";
    }
    print_table(all, options.rounds);
    if (ours.run_under.empty()) {
        print_phases(ours_samples, floor_samples);
    } else {
        std::cout << "run under: " << ours.run_under.front()
                  << " (rss is its peak with the program inside, not the program's alone; no phases: the stamping "
                     "library is this machine's)\n";
    }
    if (!options.plot.empty()) {
        const std::string path = plot_path(options, plan);
        write_plot(ours_samples, floor_samples, options, plan, path);
        std::cout << "plot: " << path << "\n";
    }
    std::string line = ratios(all);
    std::cout << "ratios:" << line << "\n";
    return line;
}

} // namespace

int main(int argc, char** argv)
{
    try {
        const Options options = parse(argc, argv);
        // The programs measured find no cache or settings of the user's, the
        // same on every run.
        const PrivateHome home;
        if (options.environment.empty()) {
            bench(options, nullptr);
            return 0;
        }
        const std::vector<DisplayEnvironment> environments = environments_named(options.environment);
        if (environments.size() == 1) {
            bench(options, &environments.front());
            return 0;
        }
        // Each in turn; one that cannot be measured is named in the summary, not skipped.
        std::vector<std::pair<std::string, std::string>> summary;
        bool failed = false;
        for (const DisplayEnvironment& environment : environments) {
            try {
                summary.emplace_back(environment.name, bench(options, &environment));
            } catch (const std::exception& e) {
                std::cerr << "halvorinde-bench: " << environment.name << ": " << e.what() << "\n";
                summary.emplace_back(environment.name, std::string(" failed: ") + e.what());
                failed = true;
            }
            std::cout << "\n";
        }
        std::cout << "summary: ratios ours/floor\n";
        for (const auto& [name, line] : summary) {
            std::cout << std::left << std::setw(22) << name << line << "\n";
        }
        return failed ? 1 : 0;
    } catch (const std::exception& e) {
        std::cerr << "halvorinde-bench: " << e.what() << "\n";
        return 1;
    }
}
