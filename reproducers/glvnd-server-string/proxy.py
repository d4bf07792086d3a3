#!/usr/bin/env python3
"""Sets the reply length of the client's second GLX QueryServerString reply to
1 (4 bytes of string), the string's own length left as it was, and runs
glxinfo -B through it under valgrind.

Expected: the GLX library reads no more of the string than the reply holds,
or refuses the reply; valgrind reports nothing.
Happens: libglvnd's libGLX copies the string into a buffer of the reply's
size without room for all of it and then parses it with strtok_r, from
glXChooseVisual: valgrind reports an invalid read in libGLX.so.0 (the
project's fuzzer saw the same under AddressSanitizer: a heap-buffer-overflow
in strchr, from glXQueryExtensionsString). Without valgrind the few bytes
read past the buffer usually go unnoticed.

Run: python3 proxy.py [COMMAND...]
     (default: valgrind -q --log-fd=1 glxinfo -B)
Exit status: 0 when the fault shows, 1 when it does not, 77 when it cannot run.
"""

import os
import struct
import sys

# The framing, the proxy and the runner: ../x11_proxy.py, beside this folder
# (no bytecode left in the reproducers' folders).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x11_proxy import main  # noqa: E402


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind == "reply" and request == ("GLX", 19) and count == 2:  # QueryServerString
        return message[:4] + struct.pack(order + "I", 1) + message[8:]
    return message


def reproduces(result, peak, output):
    report = output.split("Invalid read", 1)
    return len(report) == 2 and "libGLX.so.0" in report[1].split("\n\n", 1)[0]


if __name__ == "__main__":
    command = ["valgrind", "-q", "--log-fd=1", "glxinfo", "-B"]
    expected = "valgrind: an invalid read in libGLX.so.0"
    sys.exit(main(change, command, expected, timeout=120, reproduces=reproduces, show_output=True))
