// The wire-side fuzzing campaign (scripts/fuzz --wire): each run starts
// one program on a proxy to a private Xvfb that breaks one message of the
// server's, chosen at random from a clean run's, and sorts how it ended.
//   halvorinde-wire-fuzz campaign SECONDS SEED NAME=PATH...
//   halvorinde-wire-fuzz smoke SECONDS SEED NAME=PATH...
//   halvorinde-wire-fuzz replay NAME=PATH MESSAGE OCCURRENCE HOW AT WIDTH VALUE
// The campaign prints the runs per class and program, then each crash,
// hang and sanitizer report once, minimised, with the library it stops in
// and the replay line; it exits 1 when one of them is not a known fault.
// The smoke is a short campaign that neither minimises nor fails on what
// it finds: it fails when a program does not run cleanly through the proxy
// or a run could not be made.

#include "child_process.h"
#include "private_home.h"
#include "temp_dir.h"
#include "wire_mutation.h"
#include "wire_outcome.h"
#include "xvfb.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <sys/wait.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// A run that has not ended by then hangs; the programs end in well under a
// second, under the sanitizers too.
constexpr auto run_deadline = std::chrono::seconds(5);

struct Program {
    std::string name;
    std::string path;
};

struct Run {
    Outcome outcome = Outcome::success;
    std::string stderr_text;
    std::string stack;
    std::string library;
    ProxyLog log;
};

struct Finding {
    std::string program;
    MessageBreak breakage;
    Run run;
    std::string known;
    int runs = 0;
};

// The sanitizers' limits stand in for an address-space limit, which an
// ASan process cannot live under; leaks at a failing exit are not sought.
std::vector<std::string> run_environment()
{
    return {"ASAN_OPTIONS=detect_leaks=0:hard_rss_limit_mb=2048:malloc_limit_mb=2048:"
            "allocator_may_return_null=0:verify_asan_link_order=0",
            "UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1"};
}

// What gdb prints as `commands` run on `argv`, to the file `out`.
std::string gdb_output(const std::vector<std::string>& gdb_args, const std::string& display, const std::string& out)
{
    std::vector<std::string> argv = {"bash", "-c", "exec gdb -nx -batch \"${@:2}\" >\"$1\" 2>&1", "gdb", out};
    argv.insert(argv.end(), gdb_args.begin(), gdb_args.end());
    Child gdb = spawn(argv, display, "", run_environment());
    gdb.wait_for_exit(std::chrono::seconds(60)); // killed by its owner should it still run
    return read_file(out);
}

Run run_once(const Program& program, const std::string& server_display, const MessageBreak& breakage,
             const std::string& work_dir)
{
    Run run;
    X11Proxy proxy = start_x11_proxy(server_display, breakage);
    const std::string stderr_path = work_dir + "/stderr";
    Child child = spawn({program.path}, proxy.display, stderr_path, run_environment());
    const auto status = child.wait_for_exit(run_deadline);
    if (!status) {
        run.stack = gdb_output({"-p", std::to_string(child.pid()), "-ex", "bt"}, "", work_dir + "/gdb");
    }
    child.kill();
    run.log = stop_x11_proxy(proxy);
    run.stderr_text = read_file(stderr_path);
    run.outcome = classify_run(status, run.stderr_text);
    if (run.outcome == Outcome::signal) {
        // Again under gdb, for the stack it dies with.
        X11Proxy again = start_x11_proxy(server_display, breakage);
        run.stack = gdb_output({"-ex", "run", "-ex", "bt", "--args", program.path}, again.display, work_dir + "/gdb");
        stop_x11_proxy(again);
    }
    if (run.outcome == Outcome::sanitizer) {
        run.stack = run.stderr_text;
    }
    run.library = stopping_library(run.stack);
    return run;
}

bool found_something(Outcome outcome)
{
    return outcome == Outcome::signal || outcome == Outcome::hang || outcome == Outcome::sanitizer;
}

std::string field_of(const MessageBreak& breakage, const ProxyLog& clean)
{
    if (breakage.how != Breakage::set_field) {
        return {};
    }
    int seen = 0;
    for (std::size_t i = 0; i < clean.messages.size(); ++i) {
        if (clean.messages[i].name == breakage.message && ++seen == breakage.occurrence) {
            return field_name(clean.messages[i], clean.heads[i], breakage.at, breakage.width);
        }
    }
    return {};
}

// Simpler breaks of the same message that end the same way: a smaller
// value, fewer bytes sent.
MessageBreak minimise(const Program& program, const std::string& display, const Finding& finding, const ProxyLog& clean,
                      const std::string& work_dir)
{
    std::vector<MessageBreak> simpler;
    const MessageBreak& found = finding.breakage;
    if (found.how == Breakage::set_field) {
        for (const std::uint32_t value : {0U, 1U, 0xffU, 0x7fffU, 0xffffU, 0xffffffffU}) {
            if (value < found.value && (found.width == 4 || value < (1U << (8 * found.width)))) {
                MessageBreak candidate = found;
                candidate.value = value;
                simpler.push_back(candidate);
            }
        }
    } else if (found.how != Breakage::error_instead) {
        for (const std::size_t at : {0UL, 1UL, 4UL, 8UL, 16UL, 31UL, 32UL}) {
            if (at < found.at) {
                MessageBreak candidate = found;
                candidate.at = at;
                simpler.push_back(candidate);
            }
        }
    }
    for (const auto& candidate : simpler) {
        const Run run = run_once(program, display, candidate, work_dir);
        const std::string field = field_of(candidate, clean);
        if (run.outcome == finding.run.outcome &&
            known_fault(candidate, field, run.outcome, run.stderr_text, run.stack, run.library) == finding.known) {
            return candidate;
        }
    }
    return found;
}

std::optional<Program> parse_program(const std::string& word)
{
    const auto equals = word.find('=');
    if (equals == std::string::npos) {
        return std::nullopt;
    }
    return Program{word.substr(0, equals), word.substr(equals + 1)};
}

int campaign(int seconds, unsigned seed, const std::vector<Program>& programs, bool smoke)
{
    const XServer server = start_xvfb(1024, 768);
    const TempDir work_dir("halvorinde-wire-fuzz-");
    std::map<std::string, ProxyLog> clean;
    for (const auto& program : programs) {
        const Run run = run_once(program, server.display, {}, work_dir.path());
        if (run.outcome != Outcome::success || run.log.messages.empty()) {
            std::cerr << program.name << " does not run cleanly through the proxy: " << outcome_name(run.outcome)
                      << "\n"
                      << run.stderr_text;
            return 2;
        }
        clean[program.name] = run.log;
        std::cout << "== " << program.name << ": " << run.log.messages.size() << " server messages in a clean run\n";
    }

    std::mutex lock;
    std::map<std::string, std::map<Outcome, int>> counts;
    std::map<std::string, Finding> findings;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    const unsigned workers = std::max(1U, std::min(4U, std::thread::hardware_concurrency() / 2));
    std::vector<std::thread> threads;
    threads.reserve(workers);
    for (unsigned worker = 0; worker < workers; ++worker) {
        threads.emplace_back([&, worker] {
            std::mt19937 random(seed + worker);
            const TempDir dir("halvorinde-wire-run-");
            for (std::size_t turn = worker; Clock::now() < end; ++turn) {
                const Program& program = programs[turn % programs.size()];
                const ProxyLog& log = clean.at(program.name);
                const MessageBreak breakage = random_break(random, log);
                const Run run = run_once(program, server.display, breakage, dir.path());
                const std::lock_guard<std::mutex> guard(lock);
                ++counts[program.name][run.outcome];
                if (!found_something(run.outcome)) {
                    continue;
                }
                const std::string field = field_of(breakage, log);
                const std::string known =
                    known_fault(breakage, field, run.outcome, run.stderr_text, run.stack, run.library);
                // A known fault once per program and class; a new one per message and field.
                const std::string key =
                    program.name + "|" + outcome_name(run.outcome) + "|" + known + "|" +
                    (known.empty() ? run.library + "|" + breakage.message + "|" + field : std::string());
                auto& finding = findings[key];
                if (++finding.runs == 1) {
                    finding.program = program.name;
                    finding.breakage = breakage;
                    finding.run = run;
                    finding.known = known;
                }
            }
        });
    }
    for (auto& thread : threads) {
        thread.join();
    }

    std::cout << "== Wire campaign, seed " << seed << ", " << seconds << " s, " << workers << " at a time\n";
    for (const auto& [name, by_class] : counts) {
        int total = 0;
        std::string line;
        for (const Outcome outcome : {Outcome::success, Outcome::failure_with_message, Outcome::other_status,
                                      Outcome::signal, Outcome::hang, Outcome::sanitizer}) {
            const auto found = by_class.find(outcome);
            const int count = found != by_class.end() ? found->second : 0;
            total += count;
            line += ", " + outcome_name(outcome) + ": " + std::to_string(count);
        }
        std::cout << "== " << name << ": " << total << " runs" << line << "\n";
    }
    int new_ones = 0;
    const std::map<std::string, Program> by_name = [&] {
        std::map<std::string, Program> map;
        for (const auto& program : programs) {
            map[program.name] = program;
        }
        return map;
    }();
    // Minimising replays each finding a few times; it stops after a fifth
    // of the campaign's time, or half a minute.
    const auto minimising_end = Clock::now() + std::chrono::seconds(std::max(30, seconds / 5));
    for (const auto& [key, finding] : findings) {
        const MessageBreak reproducer = smoke || Clock::now() > minimising_end
                                            ? finding.breakage
                                            : minimise(by_name.at(finding.program), server.display, finding,
                                                       clean.at(finding.program), work_dir.path());
        new_ones += finding.known.empty() ? 1 : 0;
        std::cout << (finding.known.empty() ? "NEW " : "known ") << finding.program << ", "
                  << outcome_name(finding.run.outcome) << " in " << finding.run.library << ", " << finding.runs
                  << " runs: " << describe_break(reproducer, clean.at(finding.program)) << "\n";
        if (!finding.known.empty()) {
            std::cout << "    " << finding.known << "\n";
        }
        std::cout << "    scripts/fuzz --wire --replay " << finding.program << " " << break_arguments(reproducer)
                  << "\n";
    }
    std::cout << "== " << findings.size() << " kinds of crash, hang or report, " << new_ones << " not known\n";
    return smoke || new_ones == 0 ? 0 : 1;
}

int replay(const Program& program, const MessageBreak& breakage)
{
    const XServer server = start_xvfb(1024, 768);
    const TempDir work_dir("halvorinde-wire-replay-");
    const Run clean = run_once(program, server.display, {}, work_dir.path());
    const Run run = run_once(program, server.display, breakage, work_dir.path());
    const std::string field = field_of(breakage, clean.log);
    std::cout << program.name << ": " << describe_break(breakage, clean.log) << "\n";
    std::cout << (run.log.broke ? "" : "(the server sent no such message)\n") << "ended: " << outcome_name(run.outcome)
              << "; stops in " << run.library << "\n";
    const std::string known = known_fault(breakage, field, run.outcome, run.stderr_text, run.stack, run.library);
    if (found_something(run.outcome)) {
        std::cout << (known.empty() ? "not a known fault" : "known: " + known) << "\n";
    }
    std::cout << "--- stderr\n" << run.stderr_text << "--- stack\n" << run.stack;
    return run.log.broke ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string usage = "usage: halvorinde-wire-fuzz campaign|smoke SECONDS SEED NAME=PATH...\n"
                              "       halvorinde-wire-fuzz replay NAME=PATH MESSAGE OCCURRENCE HOW AT WIDTH VALUE\n";
    try {
        // The programs' runs find no cache or settings of the user's.
        const PrivateHome home;
        if (args.size() >= 4 && (args[0] == "campaign" || args[0] == "smoke")) {
            std::vector<Program> programs;
            for (std::size_t i = 3; i < args.size(); ++i) {
                const auto program = parse_program(args[i]);
                if (!program) {
                    std::cerr << usage;
                    return 2;
                }
                programs.push_back(*program);
            }
            return campaign(std::stoi(args[1]), static_cast<unsigned>(std::stoul(args[2])), programs,
                            args[0] == "smoke");
        }
        MessageBreak breakage;
        if (args.size() == 8 && args[0] == "replay" && parse_program(args[1]) &&
            parse_break({args.begin() + 2, args.end()}, breakage)) {
            return replay(*parse_program(args[1]), breakage);
        }
    } catch (const std::exception& e) {
        std::cerr << "halvorinde-wire-fuzz: " << e.what() << "\n";
        return 2;
    }
    std::cerr << usage;
    return 2;
}
