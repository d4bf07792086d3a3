#!/usr/bin/env python3
"""Gives the setup reply's pixmap format for depth 24 a bits-per-pixel of 0,
and runs a plain GLX client through it.

Expected: the client draws its frame (or fails with a message).
Happens: it dies of SIGFPE when the frame is shown: Mesa's software path
divides by the bits per pixel.

Run: cc glx_client.c -o glx_client -lGL -lX11 && python3 proxy.py ./glx_client
Exit status: 0 when the fault shows, 1 when it does not, 77 when it cannot run.
"""

import os
import struct
import sys

# The framing, the proxy and the runner: ../x11_proxy.py, beside this folder
# (no bytecode left in the reproducers' folders).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x11_proxy import main, pad4  # noqa: E402


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind != "setup":
        return message
    vendor, _, _, formats = struct.unpack(order + "HHBB", message[24:30])
    changed = bytearray(message)
    first = 40 + pad4(vendor)
    for at in range(first, first + 8 * formats, 8):
        if changed[at] == 24:  # depth; bits-per-pixel follows
            changed[at + 1] = 0
    return bytes(changed)


if __name__ == "__main__":
    sys.exit(main(change, ["./glx_client"], "signal SIGFPE"))
