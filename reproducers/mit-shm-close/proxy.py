#!/usr/bin/env python3
"""Closes the connection where the server's reply to QueryExtension("MIT-SHM")
would come, and runs glxinfo -B through it.

Expected: glxinfo ends with Xlib's message that the connection broke, status 1.
Happens: glxinfo dies of SIGSEGV (Mesa reads the reply that
xcb_query_extension_reply did not return).

Run: python3 proxy.py [COMMAND...]   (default: glxinfo -B; needs Xvfb)
Exit status: 0 when the fault shows, 1 when it does not, 77 when it cannot run.
"""

import os
import sys

# The framing, the proxy and the runner: ../x11_proxy.py, beside this folder
# (no bytecode left in the reproducers' folders).
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from x11_proxy import main  # noqa: E402


def change(kind, message, request, count, order):
    """The message the client gets in place of the server's; None closes the connection."""
    if kind == "reply" and request[0] == "QueryExtension(MIT-SHM)":
        return None
    return message


if __name__ == "__main__":
    sys.exit(main(change, ["glxinfo", "-B"], "signal SIGSEGV"))
