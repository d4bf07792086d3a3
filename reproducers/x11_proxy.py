"""A proxy between one X client and a private Xvfb that follows X11's framing
both ways (the setup, requests and their sequence numbers, replies, errors,
events, extensions' opcodes from QueryExtension) and lets a reproducer change
the messages the client gets. Shared by the wire faults' proxy.py files; it
needs Python 3 alone.

The change function is called as change(kind, message, request, count, order):
kind is "setup", "reply" or "message" (an event or error), request the reply's
(request or extension name, minor opcode), count how many replies to that
request came so far, order struct's byte order; it returns the message the
client gets, or None to close the connection.
"""

import os
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading


def pad4(n):
    return (n + 3) & ~3


class Connection:
    """One client's connection, followed in X11's framing both ways."""

    def __init__(self, client, server, change):
        self.client, self.server, self.change = client, server, change
        self.order = "<"
        self.sequence = 0
        self.requests = {}  # sequence number -> (request or extension name, minor opcode)
        self.extensions = {}  # major opcode -> extension name
        self.counts = {}
        self.setup_seen = {False: False, True: False}  # from the server?

    def message_size(self, data, from_server):
        if not self.setup_seen[from_server]:
            if from_server:
                return 8 + struct.unpack(self.order + "H", data[6:8])[0] * 4 if len(data) >= 8 else None
            if len(data) < 12:
                return None
            self.order = "<" if data[0] == 0x6C else ">"
            name, auth = struct.unpack(self.order + "HH", data[6:10])
            return 12 + pad4(name) + pad4(auth)
        if from_server:
            if len(data) < 32:
                return None
            return 32 + (struct.unpack(self.order + "I", data[4:8])[0] * 4 if data[0] in (1, 35) else 0)
        if len(data) < 4:
            return None
        length = struct.unpack(self.order + "H", data[2:4])[0]
        if length == 0:  # BIG-REQUESTS
            return struct.unpack(self.order + "I", data[4:8])[0] * 4 if len(data) >= 8 else None
        return length * 4

    def note_request(self, data):
        self.sequence = (self.sequence + 1) & 0xFFFF
        opcode, minor = data[0], data[1]
        if opcode == 98:
            length = struct.unpack(self.order + "H", data[4:6])[0]
            name = "QueryExtension(" + data[8 : 8 + length].decode("latin-1") + ")"
        else:
            name = self.extensions.get(opcode, CORE_REQUESTS.get(opcode, str(opcode)))
        self.requests[self.sequence] = (name, minor)

    def from_server(self, message):
        """The message to pass on to the client, or None to close the connection."""
        if message[0] != 1:
            return self.change("message", message, None, 0, self.order)
        request = self.requests.pop(struct.unpack(self.order + "H", message[2:4])[0], ("?", 0))
        if request[0].startswith("QueryExtension(") and message[8]:
            self.extensions[message[9]] = request[0][len("QueryExtension(") : -1]
        self.counts[request] = self.counts.get(request, 0) + 1
        return self.change("reply", message, request, self.counts[request], self.order)

    def pass_on(self, source, target, from_server):
        buffer = b""
        try:
            while chunk := source.recv(65536):
                buffer += chunk
                while (size := self.message_size(buffer, from_server)) is not None and len(buffer) >= size:
                    message, buffer = buffer[:size], buffer[size:]
                    if not self.setup_seen[from_server]:
                        self.setup_seen[from_server] = True
                        if from_server:
                            message = self.change("setup", message, None, 1, self.order)
                    elif from_server:
                        message = self.from_server(message)
                    else:
                        self.note_request(message)
                    if message is None:
                        return
                    target.sendall(message)
        except OSError:
            pass
        finally:
            for end in (self.client, self.server):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass


CORE_REQUESTS = {14: "GetGeometry", 98: "QueryExtension"}


def start_xvfb():
    """A private Xvfb on a display number it picks itself."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", "-screen", "0", "640x480x24"],
        pass_fds=[write_end],
        stderr=subprocess.DEVNULL,
    )
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            print("cannot run: Xvfb did not start")
            sys.exit(77)
        number += chunk
    os.close(read_end)
    return xvfb, int(number)


def listen():
    """A listener on 127.0.0.1 for the first free display number from 100 on."""
    for display in range(100, 1000):
        listener = socket.socket()
        try:
            listener.bind(("127.0.0.1", 6000 + display))
        except OSError:
            listener.close()
            continue
        listener.listen(8)
        return listener, display
    sys.exit("no free X display port on 127.0.0.1")


def serve(listener, server_display, change):
    while True:
        client, _ = listener.accept()
        server = socket.socket(socket.AF_UNIX)
        server.connect("/tmp/.X11-unix/X%d" % server_display)
        connection = Connection(client, server, change)
        for source, target, from_server in ((client, server, False), (server, client, True)):
            threading.Thread(target=connection.pass_on, args=(source, target, from_server), daemon=True).start()


def run(command, change, timeout):
    """Runs the command on a proxy to a private Xvfb; how it ended, and what
    it wrote to its standard output."""
    xvfb, server_display = start_xvfb()
    try:
        listener, display = listen()
        threading.Thread(target=serve, args=(listener, server_display, change), daemon=True).start()
        environment = dict(os.environ, DISPLAY="127.0.0.1:%d" % display)
        try:
            done = subprocess.run(command, env=environment, timeout=timeout, stdout=subprocess.PIPE, text=True,
                                  errors="replace")
        except subprocess.TimeoutExpired:
            return "still running after %d s" % timeout, ""
        finally:
            listener.close()
        status = done.returncode
        return ("signal %s" % signal.Signals(-status).name if status < 0 else "status %d" % status), done.stdout
    finally:
        xvfb.terminate()
        xvfb.wait()


def main(change, command, expected, timeout=20, attempts=1, reproduces=None, show_output=False):
    """Runs COMMAND (or the command line's) through a proxy that passes each
    message through CHANGE, ATTEMPTS times, and counts the runs that end as
    EXPECTED says (or as REPRODUCES(result, peak MiB, standard output) decides),
    printing the client's standard output with SHOW_OUTPUT or when the
    command line names the command; the exit status:
    0 when the fault shows, 1 when it does not, 77 when it cannot run."""
    # A command of the caller's own (gdb, valgrind) shows its output.
    show_output = show_output or len(sys.argv) > 1
    command = sys.argv[1:] or command
    if not shutil.which(command[0]):
        print("cannot run: %s is not installed" % command[0])
        return 77
    shown = 0
    for _ in range(attempts):
        result, output = run(command, change, timeout)
        peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
        if show_output:
            for line in output.splitlines():
                print("%s: %s" % (command[0], line))
        print("%s ended: %s, at most %d MiB resident" % (" ".join(command), result, peak))
        if reproduces(result, peak, output) if reproduces else result == expected:
            shown += 1
    # A fault that shows only in some runs is run ATTEMPTS times, for its rate.
    if shown:
        print("the fault reproduces" + (" (%d of %d runs)" % (shown, attempts) if attempts > 1 else ""))
        return 0
    print("the fault does not reproduce in %d runs (expected: %s)" % (attempts, expected))
    return 1


def error_in_place(message, order, code, major, minor=0):
    """An X error of CODE answering the request whose reply MESSAGE is, with
    the reply's sequence number: 32 bytes, whatever the reply's length."""
    return struct.pack(order + "BBHIHB21x", 0, code, struct.unpack(order + "H", message[2:4])[0], 0, minor, major)
