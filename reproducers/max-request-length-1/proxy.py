#!/usr/bin/env python3
"""Gives the setup reply a maximum-request-length of 1 (4 bytes), and runs
xdpyinfo, which uses no GL, through it.

Expected: xdpyinfo fails with a message: no request fits.
Happens: it waits for ever on libxcb's own lock (here ended after 10 s).

Run: python3 proxy.py [COMMAND...]   (default: xdpyinfo; needs Xvfb)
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
    if kind == "setup":
        return message[:26] + struct.pack(order + "H", 1) + message[28:]
    return message


if __name__ == "__main__":
    sys.exit(main(change, ["xdpyinfo"], "still running after 10 s", timeout=10))
