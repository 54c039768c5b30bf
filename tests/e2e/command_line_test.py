"""`pelora --version` and `pelora --help` answer on standard output with
status 0, with no display to open; any other command line is ignored as it
always was, so without a display it ends as a plain start does."""

import os
import subprocess
import tempfile
import unittest

from exit_test import run_without_display as run_program_without_display
from pelora_app import program_path


def run_without_display(args, runtime, stdout=subprocess.PIPE):
    """The program with args and no display to open (exit_test's run)."""
    return run_program_without_display(program_path(), runtime, args=args, stdout=stdout)


class CommandLineTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        runtime = tempfile.TemporaryDirectory(prefix="pelora-cli-")
        self.addCleanup(runtime.cleanup)
        self.runtime = runtime.name

    def test_version_and_help_without_a_display(self):
        done = run_without_display(["--version"], self.runtime)
        self.assertEqual((done.returncode, done.stdout, done.stderr),
                         (0, f"pelora {os.environ['PELORA_VERSION']}\n".encode(), b""))

        done = run_without_display(["--help"], self.runtime)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        usage = done.stdout.decode("utf-8")
        self.assertTrue(usage.startswith("Usage: pelora\n"), usage)
        for option in ("--help", "--version"):
            self.assertRegex(usage, rf"(?m)^  {option} ", f"the usage names {option}")

        # A full standard output: the answer is not given, and the status says so.
        with open("/dev/full", "wb") as full:
            for option in ("--version", "--help"):
                with self.subTest(full=option):
                    self.assertEqual(run_without_display([option], self.runtime, stdout=full).returncode, 1)

    def test_other_arguments_are_ignored(self):
        plain = run_without_display([], self.runtime)
        self.assertEqual(plain.returncode, 1, "with no display a plain start ends with status 1")
        self.assertRegex(plain.stderr.decode(), r"^pelora: cannot open a window: ")
        # name, the arguments: none answers, so each starts as a plain start does.
        cases = [("an unknown option", ["--verbose"]), ("a short option", ["-h"]),
                 ("--version with more", ["--version", "x"]), ("--help after an argument", ["x", "--help"]),
                 ("--version's prefix", ["--vers"]), ("Qt's own option", ["-platform", "offscreen"])]
        for name, args in cases:
            with self.subTest(case=name):
                done = run_without_display(args, self.runtime)
                self.assertEqual((done.returncode, done.stdout, done.stderr),
                                 (plain.returncode, b"", plain.stderr), name)


if __name__ == "__main__":
    unittest.main()
