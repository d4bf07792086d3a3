// How a running environment shows what it is: Xlib's view of the server,
// its root window and its window manager, the outer server of a nested one,
// and the socket a client of a forwarded display gets.
#include "display_environment.h"

#include "tcp_forward.h"
#include "x_window.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>

namespace {

// Which server answered, for the messages.
std::string server_identity(Display* dpy)
{
    return std::string(DisplayString(dpy)) + " (\"" + ServerVendor(dpy) + "\" release " +
           std::to_string(VendorRelease(dpy)) + ")";
}

// `name` may be "A|B", for an extension that releases name differently.
std::string check_extension(Display* dpy, const std::string& name)
{
    int count = 0;
    char** names = XListExtensions(dpy, &count);
    bool found = false;
    std::string listed;
    for (int i = 0; i < count; ++i) {
        const std::string listed_name = names[i];
        // Bars are put round both sides so that only a whole name matches:
        // "VNC-EXTENSION|TIGERVNC" becomes "|VNC-EXTENSION|TIGERVNC|", in which "|TIGERVNC|" is
        // found but "|VNC|" is not.
        found = found || ("|" + name + "|").find("|" + listed_name + "|") != std::string::npos;
        listed += " " + listed_name;
    }
    if (names != nullptr) {
        XFreeExtensionList(names);
    }
    return found ? "" : server_identity(dpy) + " has no extension " + name + "; it has:" + listed;
}

// Looks for the name among the root window's properties and ignores their values. The names
// gathered on the way go into the message, so a failure shows what was there instead.
std::string check_root_property(Display* dpy, const std::string& name)
{
    int count = 0;
    Atom* properties = XListProperties(dpy, DefaultRootWindow(dpy), &count);
    bool found = false;
    std::string listed;
    for (int i = 0; i < count; ++i) {
        char* property = XGetAtomName(dpy, properties[i]);
        // XGetAtomName gives null when it fails; such an entry is passed over. Each name it does
        // return is a separate allocation, freed before the next one.
        if (property != nullptr) {
            found = found || name == property;
            listed += std::string(" ") + property;
            XFree(property);
        }
    }
    if (properties != nullptr) {
        XFree(properties);
    }
    return found ? ""
                 : "the root window of " + server_identity(dpy) + " has no property " + name + "; it has:" + listed;
}

std::string check_atom(Display* dpy, const std::string& name)
{
    // True means look up only. With False the server would create the atom, and this check would
    // then succeed on any server.
    return XInternAtom(dpy, name.c_str(), True) != None ? "" : server_identity(dpy) + " has no atom " + name;
}

// The raw value of a window's property, of any type; empty when it has none.
std::string property_bytes(Display* dpy, Window window, const char* property, int* format)
{
    Atom type = None;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    std::string bytes;
    // Reads from the start, at most 1024 four-byte units (4096 bytes), and leaves the property in
    // place. A longer value would come back cut short.
    if (XGetWindowProperty(dpy, window, XInternAtom(dpy, property, False), 0, 1024, False, AnyPropertyType, &type,
                           format, &count, &left, &data) == Success &&
        data != nullptr) {
        // Xlib returns format-32 items as longs.
        const unsigned long item = *format == 32 ? sizeof(long) : static_cast<unsigned long>(*format) / 8;
        // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): Xlib returns bytes
        bytes.assign(reinterpret_cast<const char*>(data), count * item);
    }
    if (data != nullptr) {
        XFree(data);
    }
    take_x_error(dpy); // a stale window id: no property, as for a missing one
    return bytes;
}

Window window_property(Display* dpy, Window window, const char* property)
{
    const std::vector<long> items = property_items(dpy, window, property, "WINDOW");
    // Anything but exactly one item counts as no window, so callers have to test only for None.
    return items.size() == 1 ? static_cast<Window>(items.front()) : None;
}

// EWMH: the manager's check window names itself and carries the manager's name.
std::string check_window_manager(Display* dpy, const std::string& name)
{
    const Window check = window_property(dpy, DefaultRootWindow(dpy), "_NET_SUPPORTING_WM_CHECK");
    if (check == None) {
        return "no window manager has set _NET_SUPPORTING_WM_CHECK on the root window of " + server_identity(dpy);
    }
    // The root property outlives a manager that ended without removing it, and its window id may
    // since be gone or belong to another client. Only a check window that points back at itself
    // shows that the id is still meant.
    if (window_property(dpy, check, "_NET_SUPPORTING_WM_CHECK") != check) {
        return "the window manager's check window on " + server_identity(dpy) + " does not name itself";
    }
    int format = 0;
    const std::string manager = property_bytes(dpy, check, "_NET_WM_NAME", &format);
    // The comparison is exact, including case. A manager that has not set its name yet reads as ""
    // and is a fault, which check_evidence tries again.
    return manager == name ? "" : "the window manager is \"" + manager + "\", not \"" + name + "\"";
}

std::string check_outer_window_class(const RunningEnvironment& environment, const std::string& name)
{
    // Servers are listed outermost first, so front() is the outer one. Two servers alone are not
    // enough: the display looked at must also differ from the outer one, or its own windows would
    // be taken for the proof.
    if (environment.servers.size() < 2 || environment.servers.front().display == environment.x_display) {
        return environment.x_display + " is not nested in another server";
    }
    const XConnection connection = open_display(environment.servers.front().display);
    Display* outer = connection.get();
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned int count = 0;
    bool found = false;
    std::string classes;
    // Returns only the root's direct children, the top-level windows. If the query fails, count is
    // still 0 and the fault lists no classes.
    if (XQueryTree(outer, DefaultRootWindow(outer), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            XClassHint hint{};
            // Zero means the window has no WM_CLASS, and nothing was allocated. Otherwise both
            // strings belong to the caller, though only the class is compared.
            if (XGetClassHint(outer, children[i], &hint) != 0) {
                found = found || name == hint.res_class;
                classes += std::string(" ") + hint.res_class;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return found ? ""
                 : "the outer server " + server_identity(outer) + " has no window of class " + name +
                       "; its classes:" + classes;
}

std::string address_text(const sockaddr_in& address)
{
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    // The port is stored in network byte order: the bytes 0x17 0x7A are port 6010 whatever the
    // host's own order.
    return std::string(text) + ":" + std::to_string(ntohs(address.sin_port));
}

// A client's connection to the programs' display, as socat logs it when it
// accepts one: the client's address, then the one it listens on.
std::string check_tcp_forward(const RunningEnvironment& environment)
{
    if (environment.forward_log.empty()) {
        return "no TCP forward runs for " + environment.display;
    }
    // This connection is itself the client looked for in the log, so no program has to be running.
    // Each retry opens a new one, usually from another local port, and so reads the log afresh.
    const XConnection dpy = open_display(environment.display);
    // Zeroed so that the family is defined even if getsockname fails; the message then says
    // "address family 0".
    sockaddr_in local{};
    sockaddr_in peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    // NOLINTBEGIN(cppcoreguidelines-pro-type-reinterpret-cast): the sockets API takes sockaddr*
    const bool named =
        getsockname(ConnectionNumber(dpy.get()), reinterpret_cast<sockaddr*>(&local), &local_size) == 0 &&
        getpeername(ConnectionNumber(dpy.get()), reinterpret_cast<sockaddr*>(&peer), &peer_size) == 0;
    // NOLINTEND(cppcoreguidelines-pro-type-reinterpret-cast)
    if (!named || local.sin_family != AF_INET) {
        const std::string by =
            local.sin_family == AF_UNIX ? "a Unix socket" : "address family " + std::to_string(local.sin_family);
        return "a client of " + environment.display + " is connected by " + by + ", not TCP";
    }
    const std::string connection = "AF=2 " + address_text(local) + " on AF=2 " + address_text(peer);
    const std::vector<std::string> accepted = accepted_connections(environment.forward_log);
    if (std::find(accepted.begin(), accepted.end(), connection) != accepted.end()) {
        return "";
    }
    return "the forward accepted no connection from " + address_text(local) + " to " + address_text(peer) +
           "; its log:\n" + read_file(environment.forward_log);
}

std::string on_display(const std::string& display, std::string (*check)(Display*, const std::string&),
                       const std::string& name)
{
    // The temporary connection lives until the end of the full expression, so the Display stays
    // valid throughout the check. The result is a string of its own and does not depend on it.
    return check(open_display(display).get(), name);
}

std::string check_once(const RunningEnvironment& environment, const Evidence& evidence)
{
    // There is no default label, so a compiler can warn when a new kind of evidence has no case
    // here.
    switch (evidence.what) {
    case Shows::extension:
        return on_display(environment.x_display, check_extension, evidence.name);
    case Shows::root_property:
        return on_display(environment.x_display, check_root_property, evidence.name);
    case Shows::atom:
        return on_display(environment.x_display, check_atom, evidence.name);
    case Shows::window_manager:
        return on_display(environment.x_display, check_window_manager, evidence.name);
    case Shows::outer_window_class:
        return check_outer_window_class(environment, evidence.name);
    case Shows::tcp_forward:
        return check_tcp_forward(environment);
    }
    return "no check for this kind of evidence";
}

} // namespace

std::string check_evidence(const RunningEnvironment& environment, const Evidence& evidence)
{
    // The deadline is tested only after a try, so at least one is made, and a try already under
    // way is not cut off. The steady clock keeps changes to the system time from altering the
    // wait. The fault returned is that of the last try.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        std::string fault = check_once(environment, evidence);
        if (fault.empty() || std::chrono::steady_clock::now() >= deadline) {
            return fault;
        }
        // Most of what is looked at (extensions, atoms, the forward's
        // connections) comes with no event: looked at again shortly.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

std::string evidence_faults(const RunningEnvironment& environment, const std::vector<Evidence>& evidence,
                            const std::string& separator)
{
    std::string faults;
    // The checks run one after another, each with its own ten seconds: two missing pieces take
    // about twenty. A fault does not stop the later checks.
    for (const Evidence& each : evidence) {
        const std::string fault = check_evidence(environment, each);
        // The separator precedes the first fault too: with ", " and the faults "a" and "b" the
        // result is ", a, b".
        faults += fault.empty() ? "" : separator + fault;
    }
    return faults;
}
