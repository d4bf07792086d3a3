#include "loopback_listener.h"

#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <stdexcept>
#include <string>
#include <sys/socket.h>
#include <utility>

Listener listen_on_loopback()
{
    FileDescriptor fd(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!fd.valid()) {
        throw std::runtime_error("socket: " + std::string(std::strerror(errno)));
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    if (bind(fd.get(), generic, length) != 0 || getsockname(fd.get(), generic, &length) != 0 ||
        listen(fd.get(), 8) != 0) {
        throw std::runtime_error("cannot listen on a loopback port: " + std::string(std::strerror(errno)));
    }
    const int port = ntohs(address.sin_port);
    if (port <= 6000) {
        throw std::runtime_error("the kernel chose port " + std::to_string(port) + ", which is no X display's");
    }
    return {std::move(fd), port};
}
