#!/usr/bin/python3
"""The dependency check on a small fixture tree: clean it passes, and each
planted wrong-way dependency makes it fail and name the culprit."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SCRIPT = os.path.join(HERE, "..", "..", "scripts", "check-includes.py")
FIXTURE = os.path.join(HERE, "fixture")


class CheckIncludes(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp()
        shutil.copytree(FIXTURE, self.root, dirs_exist_ok=True)
        self.addCleanup(shutil.rmtree, self.root)

    def run_check(self):
        result = subprocess.run([sys.executable, SCRIPT, self.root], capture_output=True, text=True)
        return result.returncode, result.stdout

    def plant(self, path, text):
        full = os.path.join(self.root, "src", path)
        with open(full, encoding="utf-8") as f:
            body = f.read()
        with open(full, "w", encoding="utf-8") as f:
            f.write(text + "\n" + body)

    def test_clean_tree_passes(self):
        code, out = self.run_check()
        self.assertEqual(code, 0, out)

    def test_planted_wrong_way_dependencies_fail(self):
        cases = [
            ("upward include", "low/base.cpp", '#include "high/user.h"', ["src/low/base.cpp", "tw_high"]),
            ("upward include in a header", "low/base.h", '#include "high/user.h"', ["src/low/base.h", "tw_high"]),
            ("relative upward include", "low/base.cpp", '#include "../high/user.h"', ["tw_high"]),
            ("into an adapter split off the same folder", "low/base.cpp", '#include "low/x11_port.h"',
             ["src/low/base.cpp", "tw_low_x11"]),
            ("a library private to another module", "high/user.cpp", "#include <xcb/xcb.h>",
             ["src/high/user.cpp", "PkgConfig::XCB"]),
        ]
        for name, path, line, expected in cases:
            with self.subTest(name):
                self.setUp()
                self.plant(path, line)
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                for text in expected:
                    self.assertIn(text, out)

    def test_a_dependency_on_a_module_declared_below_fails(self):
        cmake = os.path.join(self.root, "src", "CMakeLists.txt")
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        with open(cmake, "w", encoding="utf-8") as f:
            f.write(text.replace("tw_module(tw_low low DEPS Qt6::Core)", "tw_module(tw_low low DEPS Qt6::Core tw_high)"))
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn("tw_low depends on tw_high, which is declared below it", out)


if __name__ == "__main__":
    unittest.main()
