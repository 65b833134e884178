#!/usr/bin/python3
"""The dependency check on a small fixture tree: clean it passes, and each
planted wrong-way dependency makes it fail and name the culprit."""

import json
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
            ("into an adapter in a subfolder", "low/base.cpp", '#include "low/x11/x11_port.h"',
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

    def test_only_the_platform_the_shell_and_programs_include_adapters(self):
        adapter = '#include "platform/linux/local_port.h"'
        cases = [
            ("a service", "service/service.cpp", adapter, True),
            ("a service's header", "service/service.h", adapter, True),
            ("a relative path", "service/service.cpp", '#include "../platform/linux/local_port.h"', True),
            ("the shell", "shell/wiring.cpp", adapter, False),
            ("a program", "tool/main.cpp", adapter, False),
            ("a service, of the port", "service/service.cpp", '#include "platform/port.h"', False),
        ]
        for name, path, line, refused in cases:
            with self.subTest(name):
                self.setUp()
                self.plant(path, line)
                code, out = self.run_check()
                if refused:
                    self.assertEqual(code, 1, out)
                    self.assertIn('src/%s: includes "%s" of the adapter folder platform/linux/'
                                  % (path, line.split('"')[1]), out)
                else:
                    self.assertNotIn("adapter folder", out)

    def test_a_dependency_on_a_module_declared_below_fails(self):
        cmake = os.path.join(self.root, "src", "CMakeLists.txt")
        with open(cmake, encoding="utf-8") as f:
            text = f.read()
        with open(cmake, "w", encoding="utf-8") as f:
            f.write(text.replace("tw_module(tw_low low DEPS Qt6::Core)", "tw_module(tw_low low DEPS Qt6::Core tw_high)"))
        code, out = self.run_check()
        self.assertEqual(code, 1, out)
        self.assertIn("tw_low depends on tw_high, which is declared below it", out)

    def test_a_declared_dependency_that_no_file_uses_fails(self):
        cases = [
            ("one of our modules", "tw_module(tw_high high DEPS tw_low)", "tw_module(tw_high high DEPS tw_low tw_low_x11)",
             "tw_high declares tw_low_x11, but none of its files includes it"),
            ("a library", "tw_module(tw_high high DEPS tw_low)", "tw_module(tw_high high DEPS tw_low PRIVATE PkgConfig::XCB)",
             "tw_high declares PkgConfig::XCB, but none of its files includes it"),
        ]
        for name, before, after, expected in cases:
            with self.subTest(name):
                self.setUp()
                cmake = os.path.join(self.root, "src", "CMakeLists.txt")
                with open(cmake, encoding="utf-8") as f:
                    text = f.read()
                with open(cmake, "w", encoding="utf-8") as f:
                    f.write(text.replace(before, after))
                code, out = self.run_check()
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def compile_commands(self, view_flags):
        """A build whose view test is compiled with `view_flags`."""
        entries = [
            ("src/low/base.cpp", "-isystem /usr/include/x86_64-linux-gnu/qt6/QtCore"),
            ("src/low/x11/x11_port.cpp", "-isystem /usr/include/x86_64-linux-gnu/qt6/QtCore"),
            ("tests/view/view_test.cpp", view_flags),
            ("build/generated/mocs_compilation.cpp", "-isystem /usr/include/glib-2.0"),
        ]
        path = os.path.join(self.root, "compile_commands.json")
        with open(path, "w", encoding="utf-8") as f:
            json.dump([{"directory": self.root, "file": os.path.join(self.root, name),
                        "command": "c++ %s -c %s" % (flags, name)} for name, flags in entries], f)
        return path

    def test_compile_flags_show_only_linked_libraries(self):
        cases = [
            ("Qt only", "-isystem /usr/include/x86_64-linux-gnu/qt6/QtCore", 0, []),
            ("GLib in a view test", "-isystem /usr/include/glib-2.0 -isystem /usr/lib/x86_64-linux-gnu/glib-2.0/include",
             1, ["tests/view/view_test.cpp", "GLib", "test_view"]),
            ("Evolution in a view test", "-isystem /usr/include/evolution-data-server", 1, ["Evolution"]),
            ("QtDBus in a view test", "-isystem /usr/include/x86_64-linux-gnu/qt6/QtDBus", 1, ["QtDBus"]),
        ]
        for name, flags, expected_code, expected in cases:
            with self.subTest(name):
                commands = self.compile_commands(flags)
                result = subprocess.run([sys.executable, SCRIPT, self.root, "--compile-commands", commands],
                                        capture_output=True, text=True)
                self.assertEqual(result.returncode, expected_code, result.stdout)
                for text in expected:
                    self.assertIn(text, result.stdout)


if __name__ == "__main__":
    unittest.main()
