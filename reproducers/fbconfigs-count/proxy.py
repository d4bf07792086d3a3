#!/usr/bin/env python3
"""Answers GLX's GetFBConfigs with a config count of 2147483647, the rest of
the reply unchanged, and runs glxinfo -B through it with its address space
limited to 2 GiB.

Expected: glxinfo reads the configs the reply holds (its length says how many
there are), or refuses the reply.
Happens: Mesa allocates and fills configs by the count, not by the reply's
length: gigabytes within seconds, until the limit stops it (glxinfo then ends
with Xlib's xcb_io.c assertion, SIGABRT).

Run: python3 proxy.py [COMMAND...]   (default: prlimit --as=2GiB glxinfo -B)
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


def reproduces(result, peak, output):
    return peak > 1024  # glxinfo -B alone stays below 100 MiB


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind == "reply" and request == ("GLX", 21) and count == 1:  # GetFBConfigs
        return message[:8] + struct.pack(order + "I", 2147483647) + message[12:]
    return message


if __name__ == "__main__":
    command = ["prlimit", "--as=%d" % (2 << 30), "glxinfo", "-B"]
    sys.exit(main(change, command, "more than 1024 MiB resident", timeout=60, reproduces=reproduces))
