#include "i3.h"

#include "file_descriptor.h"
#include "readiness.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The whole reply header, or false on a closed socket or after a second.
bool read_header(int fd, std::array<char, 14>& header)
{
    std::size_t got = 0;
    while (got < header.size()) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 1000) <= 0) {
            return false;
        }
        const ssize_t n = read(fd, header.data() + got, header.size() - got);
        if (n <= 0) {
            return false;
        }
        got += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool i3_ipc_answers(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) {
        throw std::runtime_error("the IPC socket's path is too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const FileDescriptor socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const int fd = socket_fd.get();
    if (fd < 0) {
        return false;
    }
    // The magic, the payload's length (none) and the message type
    // GET_VERSION, in the host's byte order.
    std::array<char, 14> request{'i', '3', '-', 'i', 'p', 'c'};
    const std::uint32_t length = 0;
    const std::uint32_t get_version = 7;
    std::memcpy(request.data() + 6, &length, sizeof length);
    std::memcpy(request.data() + 10, &get_version, sizeof get_version);
    std::array<char, 14> reply{};
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
    const bool answered = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                          write(fd, request.data(), request.size()) == static_cast<ssize_t>(request.size()) &&
                          read_header(fd, reply) && std::memcmp(reply.data(), "i3-ipc", 6) == 0;
    return answered;
}

namespace {

// Where i3 puts the viewer's window: floating, where the window asks to
// be, or in a tile of its layout.
enum class I3Windows : unsigned char { floating, tiled };

RunningEnvironment start_i3(const std::string& work_dir, I3Windows windows)
{
    RunningEnvironment env = on_xvfb();
    const std::string dir = make_private_dir(work_dir + "/i3");
    const std::string ipc_socket = dir + "/ipc.sock";
    // No bar and no exec lines: neither i3bar nor the wizard that i3's own
    // configuration starts. "fixed" is built into every X server.
    std::ofstream config(dir + "/config");
    config << "# i3 config file (v4)\nfont fixed\nipc-socket " << ipc_socket << "\n";
    if (windows == I3Windows::floating) {
        config << "for_window [title=\"Halvorinde\"] floating enable\n";
    }
    config.close();
    // Its log socket goes into the runtime directory.
    const std::string stderr_path = work_dir + "/i3-stderr.txt";
    Child& i3 = env.helpers.emplace_back(
        spawn_service({"i3", "-c", dir + "/config"}, env.display, stderr_path, {"XDG_RUNTIME_DIR=" + dir}));
    // Its socket appears in its folder a moment before it listens; a look
    // in between is refused and no event follows, so it is asked again
    // every few milliseconds besides.
    Signs signs;
    signs.folders.push_back(dir);
    signs.recheck = std::chrono::milliseconds(10);
    if (!wait_while_running(i3, std::chrono::seconds(20), signs, [&] { return i3_ipc_answers(ipc_socket); })) {
        const std::string what = i3.pid() <= 0 ? "i3 ended at start" : "i3 did not answer on its IPC socket";
        throw std::runtime_error(what + "; its stderr:\n" + read_file(stderr_path));
    }
    env.close_command = {"i3-msg", "-s", ipc_socket, "[title=\"Halvorinde\"] kill"};
    return env;
}

} // namespace

RunningEnvironment start_i3_floating(const std::string& work_dir)
{
    return start_i3(work_dir, I3Windows::floating);
}

RunningEnvironment start_i3_tiled(const std::string& work_dir)
{
    return start_i3(work_dir, I3Windows::tiled);
}
