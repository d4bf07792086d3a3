// A TCP port on 127.0.0.1 for an X display the tests make, chosen by the kernel.
#pragma once

#include "file_descriptor.h"

struct Listener {
    FileDescriptor fd; // listening, non-blocking, close-on-exec
    int port = 0;      // above 6000: display port - 6000
};

// Listens on a port the kernel picks on 127.0.0.1; throws when it cannot,
// or when the port is no X display's.
Listener listen_on_loopback();
