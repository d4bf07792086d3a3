#!/usr/bin/env python3
"""Answers the client's second QueryExtension("MIT-SHM") with XC-MISC's major
opcode in place of MIT-SHM's, and runs glxinfo -B through it.

Expected: a server that answers a request which has no reply (Mesa's
checked MIT-SHM Detach, here XC-MISC's GetXIDList) with a reply breaks the
protocol: libxcb shuts the connection down as it does for other protocol
errors, and the client ends with Xlib's message and status 1.
Happens: libxcb's xcb_request_check asserts that no reply came
("Assertion `!reply' failed"), and glxinfo dies of SIGABRT.

Run: python3 proxy.py [COMMAND...]   (default: glxinfo -B)
Exit status: 0 when the fault shows, 1 when it does not, 77 when it cannot run.
"""

import os
import sys

# The framing, the proxy and the runner: ../x11_proxy.py, beside this folder
# (no bytecode left in the reproducers' folders).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x11_proxy import main  # noqa: E402

# XC-MISC's major opcode on Xvfb 21.1 (xdpyinfo -queryExtensions shows it);
# the client's own QueryExtension("XC-MISC"), if it makes one, overrides it.
opcodes = {"XC-MISC": 136}


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind == "reply" and request[0].startswith("QueryExtension(") and message[8]:
        opcodes[request[0][len("QueryExtension(") : -1]] = message[9]
    if kind == "reply" and request[0] == "QueryExtension(MIT-SHM)" and count == 2:
        return message[:9] + bytes([opcodes["XC-MISC"]]) + message[10:]
    return message


if __name__ == "__main__":
    sys.exit(main(change, ["glxinfo", "-B"], "signal SIGABRT"))
