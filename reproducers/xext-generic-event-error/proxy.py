#!/usr/bin/env python3
"""Answers the Generic Event Extension's QueryVersion with an X error,
BadAlloc, in place of its reply, and runs xdpyinfo -ext all through it.

Expected: xdpyinfo lists the extensions and ends with status 0, or ends with
Xlib's error message and status 1.
Happens: Xlib's _XReply returns the failure without calling the error
handler (it does so for BadAlloc and BadAccess), and libXext frees its record
of the display twice as the display closes: glibc's "double free or
corruption", SIGABRT.

Run: python3 proxy.py [COMMAND...]   (default: xdpyinfo -ext all)
     XGE_ERROR=1 python3 proxy.py ./handler   (another error, a handler that returns)
Exit status: 0 when the fault shows, 1 when it does not, 77 when it cannot run.
"""

import os
import sys

# The framing, the proxy and the runner: ../x11_proxy.py, beside this folder
# (no bytecode left in the reproducers' folders).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x11_proxy import error_in_place, main  # noqa: E402

# The error sent: BadAlloc, or the code in XGE_ERROR (1 BadRequest, 8 BadMatch).
ERROR = int(os.environ.get("XGE_ERROR", "11"))
opcode = {}  # the extension's major opcode, from its QueryExtension reply


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind == "reply" and request[0] == "QueryExtension(Generic Event Extension)" and message[8]:
        opcode["major"] = message[9]
    if kind == "reply" and request == ("Generic Event Extension", 0):  # QueryVersion
        return error_in_place(message, order, ERROR, opcode["major"])
    return message


def reproduces(result, peak, output):
    return result in ("signal SIGABRT", "signal SIGSEGV")  # glibc's check, or the fault it misses


if __name__ == "__main__":
    sys.exit(main(change, ["xdpyinfo", "-ext", "all"], "signal SIGABRT or SIGSEGV", reproduces=reproduces))
