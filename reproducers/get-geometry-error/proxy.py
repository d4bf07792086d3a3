#!/usr/bin/env python3
"""Answers the client's first GetGeometry (the one Mesa sends as the context
is made current) with an X error, BadAlloc, in place of its reply, and runs a
plain GLX client through it that prints the viewport GL starts with.

Expected: the client ends with Xlib's error message and status 1, or GL
starts with the window's size: "viewport 64 x 64".
Happens: Xlib's _XReply returns the failure without calling the error
handler (it does so for BadAlloc and BadAccess); Mesa does not look at
XGetGeometry's result and takes the width and height it left unset, whatever
its stack held ("viewport 9 x 1" here), and the client ends with status 0.

Run: cc glx_size.c -o glx_size -lGL -lX11 && python3 proxy.py ./glx_size
Exit status: 0 when the fault shows, 1 when it does not, 77 when it cannot run.
"""

import os
import sys

# The framing, the proxy and the runner: ../x11_proxy.py, beside this folder
# (no bytecode left in the reproducers' folders).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x11_proxy import error_in_place, main  # noqa: E402

BAD_ALLOC = 11
GET_GEOMETRY = 14


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind == "reply" and request[0] == "GetGeometry" and count == 1:
        return error_in_place(message, order, BAD_ALLOC, GET_GEOMETRY)
    return message


def reproduces(result, peak, output):
    sizes = [line for line in output.splitlines() if line.startswith("viewport ")]
    return bool(sizes) and sizes[0] != "viewport 64 x 64"


if __name__ == "__main__":
    expected = "a viewport other than the window's 64 x 64"
    sys.exit(main(change, ["./glx_size"], expected, reproduces=reproduces, show_output=True))
