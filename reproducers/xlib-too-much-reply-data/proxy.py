#!/usr/bin/env python3
"""Answers GLX's GetFBConfigs with a config count of 1680, more than the reply
holds but not enough to take memory, the rest of the reply unchanged, and runs
glxinfo -B through it.

Expected: glxinfo reads the configs the reply holds (its length says how many
there are), or refuses the reply.
Happens: Mesa reads the configs by the count, past the reply's end, and Xlib
aborts on purpose: "[xcb] Too much data requested from _XRead", SIGABRT.

Run: python3 proxy.py [COMMAND...]   (default: glxinfo -B)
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
    if kind == "reply" and request == ("GLX", 21) and count == 1:  # GetFBConfigs
        return message[:8] + struct.pack(order + "I", 1680) + message[12:]
    return message


if __name__ == "__main__":
    sys.exit(main(change, ["glxinfo", "-B"], "signal SIGABRT"))
