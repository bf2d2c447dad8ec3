#!/usr/bin/env python3
"""tools/trace-diff on small traces: what it lets pass and what it reports."""
import os
import subprocess
import sys
import tempfile
import unittest

TOOL = os.path.join(os.path.dirname(__file__), "..", "..", "tools", "trace-diff")
NATIVE = """0.000 scene Splash 0
0.500 sdk loaded interstitial i1
5.200 text Level:Stars 1
7.000 enter Level:Truck Mud
7.000 drag Level:Truck 0.5
9.400 leave Level:Truck Mud
12.000 scene Menu 1
"""


def run(native, web, *opts):
    with tempfile.TemporaryDirectory() as d:
        paths = []
        for name, text in (("native", native), ("web", web)):
            paths.append(os.path.join(d, name))
            with open(paths[-1], "w") as f:
                f.write(text)
        r = subprocess.run([sys.executable, TOOL, *opts, *paths], capture_output=True, text=True)
        return r.returncode, r.stdout + r.stderr


class TraceDiff(unittest.TestCase):
    def test_cases(self):
        cases = [
            ("same trace", NATIVE, [], 0, "same times"),
            ("physics drift within the frames",
             NATIVE.replace("7.000 enter", "7.033 enter").replace("7.000 drag", "7.033 drag")
             .replace("12.000", "12.050"), [], 0, "3 times within 5 frames"),
            ("drift past the frames", NATIVE.replace("9.400 leave", "9.600 leave"), [], 1,
             "by more than 5 frames"),
            ("a wider limit lets it pass", NATIVE.replace("9.400 leave", "9.600 leave"),
             ["--frames", "20"], 0, "within 20 frames"),
            ("a clock-driven time off by one millisecond",
             NATIVE.replace("5.200 text", "5.201 text"), [], 1, "the clock drives these"),
            ("an event missing", NATIVE.replace("7.000 drag Level:Truck 0.5\n", ""), [], 1,
             "- 7.000 drag Level:Truck 0.5"),
            ("two events swapped",
             NATIVE.replace("7.000 enter Level:Truck Mud\n7.000 drag Level:Truck 0.5",
                            "7.000 drag Level:Truck 0.5\n7.000 enter Level:Truck Mud"), [], 1,
             "events differ"),
            ("a value differs", NATIVE.replace("0.5\n", "0.55\n"), [], 1,
             "+ 7.000 drag Level:Truck 0.55"),
            ("not a trace line", NATIVE + "garbage\n", [], 2, "web:8: not a trace line"),
        ]
        for name, web, opts, code, says in cases:
            with self.subTest(name):
                got, out = run(NATIVE, web, *opts)
                self.assertEqual(got, code, out)
                self.assertIn(says, out)


if __name__ == "__main__":
    unittest.main()
