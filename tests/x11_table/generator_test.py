"""The table's generator reads what xcb-proto's XML may legally say in
other ways as it reads xcb-proto's own spelling, and fails on an element it
does not know rather than making a table without it.

    python3 generator_test.py GENERATOR-COMMAND... -- xproto.xml
"""

import os
import re
import subprocess
import sys
import tempfile
import unittest

GENERATOR = []
XPROTO = ""


def generate(xml_text, folder):
    """The table made from XML_TEXT as xproto.xml, and what the generator said."""
    path = os.path.join(folder, "xproto.xml")
    with open(path, "w", encoding="utf-8") as xml:
        xml.write(xml_text)
    table = os.path.join(folder, "table.cpp")
    if os.path.exists(table):
        os.remove(table)
    ran = subprocess.run(GENERATOR + [table, path], capture_output=True, text=True, check=False)
    if ran.returncode != 0:
        return None, ran.stderr
    with open(table, encoding="utf-8") as made:
        return made.read(), ran.stderr


class Generator(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with open(XPROTO, encoding="utf-8") as xml:
            cls.original = xml.read()
        cls.folder = tempfile.TemporaryDirectory()  # pylint: disable=consider-using-with
        cls.table, cls.said = generate(cls.original, cls.folder.name)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def setUp(self):
        self.assertIsNotNone(self.table, self.said)
        self.assertIn('"GetInputFocus"', self.table)

    def test_legal_spellings_give_the_same_table(self):
        inside_tags = r"(<[a-z][^<>]*?)"
        spellings = {
            # A tab, or a line break and indent, where a space was.
            "tab before each attribute": lambda xml: re.sub(r" ([a-z][a-z-]*=)", "\t\\1", xml),
            "each attribute on a line of its own": lambda xml: re.sub(r" ([a-z][a-z-]*=)", "\n      \\1", xml),
            "single-quoted attributes": lambda xml: re.sub(
                inside_tags + r"([a-z-]+)=\"([^\"']*)\"", "\\1\\2='\\3'", xml
            ),
            "spaces around the equals sign": lambda xml: re.sub(r"([a-z])=\"", '\\1 = "', xml),
        }
        for spelling, respell in spellings.items():
            with self.subTest(spelling):
                variant = respell(self.original)
                # Applied many times over, or the case shows nothing.
                self.assertGreater(sum(1 for a, b in zip(variant, self.original) if a != b), 100)
                table, said = generate(variant, self.folder.name)
                self.assertEqual(table, self.table, said)

    def test_an_unknown_element_fails_the_build(self):
        geometry_reply = re.compile(r'(<request name="GetGeometry"[^>]*>.*?<reply>)', re.S)
        self.assertRegex(self.original, geometry_reply)
        cases = {
            "in a reply": (geometry_reply, '\\1<varfield type="CARD8" name="added" />'),
            "in a request": (re.compile(r'(<request name="GetInputFocus"[^>]*>)'), '\\1<varfield name="added" />'),
            "in an event": (re.compile(r'(<event name="Expose"[^>]*>)'), '\\1<varfield name="added" />'),
            "at the top": (re.compile(r"(</xcb>)"), '<message name="Added" number="99" />\\1'),
        }
        for where, (place, insert) in cases.items():
            with self.subTest(where):
                variant, count = place.subn(insert, self.original, count=1)
                self.assertEqual(count, 1)
                table, said = generate(variant, self.folder.name)
                self.assertIsNone(table, "made a table regardless")
                self.assertRegex(said, "varfield|message")


if __name__ == "__main__":
    split = sys.argv.index("--")
    GENERATOR = sys.argv[1:split]
    XPROTO = sys.argv[split + 1]
    unittest.main(argv=sys.argv[:1])
