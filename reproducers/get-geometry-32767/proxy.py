#!/usr/bin/env python3
"""Answers the client's first GetGeometry (the one Mesa sends as the context
is made current) with a width of 32767 and a height of 0, and runs a plain GLX
client through it.

Expected: the client draws its frame into a buffer of the size it was told.
Happens: it dies of SIGSEGV in an llvmpipe thread, on a store from the code
llvmpipe generated: an out-of-bounds write in Mesa's rasteriser.

Run: cc glx_client.c -o glx_client -lGL -lX11 && python3 proxy.py ./glx_client
Runs the client up to 5 times, until it shows.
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
    if kind == "reply" and request[0] == "GetGeometry" and count == 1:
        return message[:16] + struct.pack(order + "HH", 32767, 0) + message[20:]
    return message


if __name__ == "__main__":
    # Up to 5 runs: it shows in about 8 of 10.
    sys.exit(main(change, ["./glx_client"], "signal SIGSEGV", attempts=10))
