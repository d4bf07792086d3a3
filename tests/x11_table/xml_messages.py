"""Lists every request, event and error that xcb-proto's XML files describe,
read with a plain XML parser: what the table made with xcb-proto's own
parser must hold, one line each, sorted.

    python3 xml_messages.py OUTPUT FILE.xml...

    request|EXTENSION|OPCODE|NAME|reply or none
    event|EXTENSION|NUMBER|NAME|generic or plain
    error|EXTENSION|NUMBER|NAME
"""

import sys
import xml.etree.ElementTree as ElementTree


def messages(path):
    root = ElementTree.parse(path).getroot()
    extension = root.get("extension-xname", "")
    generic = {}
    for element in root:
        name, number = element.get("name"), element.get("number")
        if element.tag == "request":
            reply = "reply" if element.find("reply") is not None else "none"
            yield f"request|{extension}|{int(element.get('opcode'))}|{name}|{reply}"
        elif element.tag in ("event", "eventcopy"):
            if element.tag == "event":
                # The core's GenericEvent is a code of its own, not a type within one.
                generic[name] = bool(extension) and element.get("xge") == "true"
            else:
                generic[name] = generic[element.get("ref")]
            kind = "generic" if generic[name] else "plain"
            yield f"event|{extension}|{int(number)}|{name}|{kind}"
        elif element.tag in ("error", "errorcopy") and int(number) >= 0:
            yield f"error|{extension}|{int(number)}|{name}"


def main(out_path, paths):
    lines = sorted(line for path in paths for line in messages(path))
    with open(out_path, "w", encoding="utf-8") as out:
        out.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
