"""The stack protector of the project's Windows programs, under Wine: its
guard is seeded anew at each start (never zero, never the same twice in a
row), and a function whose guard was overwritten ends the program with
STATUS_STACK_BUFFER_OVERRUN before it returns (tests/win32/stack_guard_probe.cpp)."""

import os
import subprocess
import unittest

import wine_session

PROBE = os.environ.get("PELORA_STACK_GUARD_PROBE_EXE", "")
STATUS_STACK_BUFFER_OVERRUN = 0xC0000409
TIMEOUT = 60  # seconds for one run


def run(*args):
    return subprocess.run([wine_session.WINE, PROBE, *args], stdin=subprocess.DEVNULL, capture_output=True,
                          text=True, timeout=TIMEOUT)


class StackGuardTest(unittest.TestCase):
    def test_guard_is_seeded_and_an_overrun_ends_the_program(self):
        guards = []
        for _ in range(3):
            done = run("guard")
            self.assertEqual(done.returncode, 0, done.stderr)
            guards.append(int(done.stdout.strip(), 16))
        self.assertNotIn(0, guards)
        self.assertEqual(len(set(guards)), len(guards), f"the same guard twice: {guards}")

        done = run("smash")
        self.assertNotIn("returned", done.stdout)
        # Wine passes on the low byte of a Windows exit status.
        self.assertEqual(done.returncode, STATUS_STACK_BUFFER_OVERRUN & 0xFF, done.stderr)


if __name__ == "__main__":
    unittest.main()
