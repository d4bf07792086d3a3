/*
 * Starts a private D-Bus daemon for a test and returns it with its address. It writes a
 * configuration into the work folder, spawns the daemon, then rereads its log until the address
 * line appears, the daemon ends or ten seconds pass; the last two throw.
 */
#include "session_bus.h"

#include <fstream>
#include <stdexcept>
#include <thread>

SessionBus start_session_bus(const std::string& work_dir)
{
    // The session configuration without its service directories, so that no
    // request on the bus activates a service.
    const std::string config = work_dir + "/session-bus.conf";
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the daemon reads it.
    std::ofstream(config) << R"(<busconfig>
  <type>session</type>
  <listen>unix:path=)" << work_dir
                          << R"(/session-bus</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";
    const std::string log = work_dir + "/dbus-daemon-stderr.txt";
    SessionBus bus;
    // --nofork keeps the daemon in the spawned process, so the exit check below watches the right
    // one.
    bus.daemon = spawn({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=2"}, "", log);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        if (wait_for_exit(bus.daemon, std::chrono::milliseconds(0)).has_value()) {
            throw std::runtime_error("dbus-daemon ended at start: " + read_file(log));
        }
        // The address is a line of its own among any warnings.
        const std::string text = "\n" + read_file(log);
        // The newline put before the text lets an address on the very first line match too. One
        // whose own newline is not there yet may be half written, and waits for the next round.
        const auto at = text.find("\nunix:");
        const auto end = at == std::string::npos ? at : text.find('\n', at + 1);
        if (end != std::string::npos) {
            bus.address = text.substr(at + 1, end - at - 1);
            return bus;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kill_child(bus.daemon);
    throw std::runtime_error("dbus-daemon printed no address: " + read_file(log));
}
