#include "session_bus.h"

#include "readiness.h"

#include <fstream>
#include <stdexcept>

SessionBus start_session_bus(const std::string& work_dir)
{
    // The session configuration without its service directories, so that no
    // request on the bus activates a service.
    const std::string config = work_dir + "/session-bus.conf";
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
    bus.daemon = spawn_service({"dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=2"}, "", log);
    const bool printed = wait_while_running(bus.daemon, std::chrono::seconds(10), files_in({work_dir}), [&] {
        // The address is a line of its own among any warnings.
        const std::string address = line_after("\n" + read_file(log), "\nunix:");
        bus.address = address.empty() ? "" : "unix:" + address;
        return !bus.address.empty();
    });
    if (!printed) {
        const std::string what =
            bus.daemon.pid() <= 0 ? "dbus-daemon ended at start: " : "dbus-daemon printed no address: ";
        throw std::runtime_error(what + read_file(log));
    }
    return bus;
}
