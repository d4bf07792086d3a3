"""Writes the table of X11's messages from xcb-proto's XML descriptions, as
read by xcbgen, xcb-proto's own parser (from which libxcb is made): each
request's name and opcode, its length and its reply's where they are fixed,
the reply's fields up to the first one whose place varies, and the events'
and errors' names and numbers.

    python3 generate_x11_protocol.py OUTPUT FILE.xml...

Fails, writing nothing, on any element it does not know how to lay out.
"""

import io
import os
import re
import sys
from contextlib import redirect_stdout

# xcbgen's types take the functions that write their code from __main__ as
# they are imported; the table is made from the parsed types instead.
output = {
    kind: lambda *args: None
    for kind in ("open", "close", "simple", "enum", "struct", "union", "request", "event", "error", "eventstruct")
}

# pylint: disable=wrong-import-position
from xcbgen.state import Module  # noqa: E402
from xcbgen.xtypes import Error, Event, Request  # noqa: E402

# The children of a request, reply, event, error, struct or union that
# xcbgen reads; it passes over any other without a word.
KNOWN_CHILDREN = {"pad", "field", "exprfield", "list", "switch", "fd", "length", "doc", "required_start_align"}


class Unknown(Exception):
    pass


def check_children(element, also=()):
    for child in element:
        if child.tag not in KNOWN_CHILDREN and child.tag not in also:
            raise Unknown(f"<{child.tag}> in <{element.tag} name=\"{element.get('name')}\">")


def lay_out(fields):
    """The size of FIELDS where every wire field's is fixed, else None, and
    (offset, width, name) of each named field at a fixed place."""
    offset = 0
    named = []
    for field in fields:
        kind = field.type
        if not field.wire:
            continue
        if kind.is_pad and kind.align > 1:
            offset += -offset % kind.align
            continue
        if not kind.fixed_size():
            return None, named
        width = kind.get_total_size()
        if not field.auto and not kind.is_pad and not kind.is_list and 0 < width <= 8:
            named.append((offset, width, field.field_name))
        offset += width
    return offset, named


def in_units(size, least=0):
    """A request's or reply's SIZE in whole 4-byte units, or 0 where it varies."""
    if size is None:
        return 0
    return max((size + 3) // 4 * 4, least)


def quoted(name):
    if not re.fullmatch(r"[A-Za-z0-9_ -]*", name):
        raise Unknown(f'the name "{name}"')
    return f'"{name}"'


def read_protocol(path):
    """The C++ initialisers of PATH's requests, events and errors."""
    module = Module(path, output)
    # xcbgen prints what it finds wrong with an alignment, and goes on.
    said = io.StringIO()
    with redirect_stdout(said):
        module.register()
        module.resolve()
    if "ERROR" in said.getvalue():
        raise Unknown(said.getvalue().strip())
    extension = quoted(module.namespace.ext_xname if module.namespace.is_ext else "")
    requests, events, errors = [], [], []
    for name, item in module.all:
        if isinstance(item, Request):
            check_children(item.elt, also=("reply",))
            length, _ = lay_out(item.fields)
            reply, fields = "false", []
            reply_length = 0
            if item.reply:
                check_children(item.reply.elt)
                reply = "true"
                size, fields = lay_out(item.reply.fields)
                reply_length = in_units(size, 32)
            listed = ", ".join(f"{{{offset}, {width}, {quoted(field)}}}" for offset, width, field in fields)
            requests.append(
                f"    {{{extension}, {int(item.opcode)}, {quoted(name[-1])}, {in_units(length)}, {reply}, "
                f"{reply_length}, {{{listed}}}}},\n"
            )
        elif isinstance(item, Event):
            check_children(item.elt)
            # The core's own GenericEvent is a code of its own, not a type within one.
            generic = "true" if item.is_ge_event and module.namespace.is_ext else "false"
            events.append(f"    {{{extension}, {int(item.opcodes[name])}, {quoted(name[-1])}, {generic}}},\n")
        elif isinstance(item, Error):
            check_children(item.elt)
            number = int(item.opcodes[name])
            # GLX's "Generic" error, numbered -1, is the others' template alone.
            if number >= 0:
                errors.append(f"    {{{extension}, {number}, {quoted(name[-1])}, false}},\n")
        elif item.is_container:
            check_children(item.elt, also=("allowed",))
    return requests, events, errors


TEMPLATE = """// Made by generate_x11_protocol.py with xcb-proto's parser from {files}.
#include "x11_protocol.h"

const std::vector<X11Request>& x11_requests()
{{
    static const std::vector<X11Request> requests = {{
{requests}    }};
    return requests;
}}

const std::vector<X11Code>& x11_events()
{{
    static const std::vector<X11Code> events = {{
{events}    }};
    return events;
}}

const std::vector<X11Code>& x11_errors()
{{
    static const std::vector<X11Code> errors = {{
{errors}    }};
    return errors;
}}
"""


def main(out_path, paths):
    requests, events, errors = [], [], []
    for path in paths:
        try:
            found = read_protocol(path)
        except Unknown as unknown:
            sys.exit(f"{path}: not understood: {unknown}")
        except Exception as failure:  # pylint: disable=broad-except
            sys.exit(f"{path}: xcbgen cannot read it: {type(failure).__name__}: {failure}")
        requests += found[0]
        events += found[1]
        errors += found[2]
    files = ", ".join(os.path.basename(path) for path in paths)
    text = TEMPLATE.format(
        files=files, requests="".join(requests), events="".join(events), errors="".join(errors)
    )
    # Written only when it changes, so that nothing is compiled again for nothing.
    try:
        with open(out_path, encoding="utf-8") as old:
            if old.read() == text:
                return
    except FileNotFoundError:
        pass
    with open(out_path + ".new", "w", encoding="utf-8") as new:
        new.write(text)
    os.replace(out_path + ".new", out_path)


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit("usage: generate_x11_protocol.py OUTPUT FILE.xml...")
    main(sys.argv[1], sys.argv[2:])
