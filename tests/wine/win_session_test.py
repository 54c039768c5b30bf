"""wine_session.py itself: every Wine process of its prefix runs without
address-space randomisation, and a signal to the session ends every one
of them, and the prefix goes."""

import os
import signal
import subprocess
import sys
import unittest

import wine_session
from x_session import wait_until

_HERE = os.path.dirname(os.path.abspath(__file__))
SESSION = os.path.join(_HERE, "wine_session.py")
WRAPPER = os.path.join(_HERE, "wine")


def personality(pid):
    with open(f"/proc/{pid}/personality", encoding="ascii") as f:
        return int(f.read(), 16)


class StopTest(unittest.TestCase):
    def stop_by(self, signum):
        # The command waits for a key that never comes: a Windows program
        # that runs until it is ended, beside Wine's own services.
        proc = subprocess.Popen(
            [sys.executable, SESSION, "--no-display", "--", WRAPPER, "cmd", "/c", "pause"],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.addCleanup(lambda: proc.poll() is None and (proc.kill(), proc.wait()))
        first = proc.stdout.readline().decode(errors="replace")
        if not first.startswith("wine_session: prefix "):
            self.fail(f"the session did not start: {first}{proc.stderr.read().decode()}")
        prefix = first.split()[2]

        def running():
            return any("cmd" in cmd.lower() for _, cmd in wine_session.prefix_programs(prefix))
        self.assertTrue(wait_until(running, 60.0, 0.05), "cmd /c pause never ran")
        started = wine_session.prefix_processes(prefix, holder_too=True)
        names = sorted(cmd.split(" ")[0].rsplit("\\", 1)[-1] for _, cmd in started)
        self.assertTrue(any("services.exe" in name for name in names), names)
        for pid, cmd in started:
            try:
                self.assertTrue(personality(pid) & wine_session.ADDR_NO_RANDOMIZE,
                                f"{cmd} runs with address-space randomisation")
            except FileNotFoundError:
                pass  # ended meanwhile

        proc.send_signal(signum)
        status = proc.wait(timeout=60)
        self.assertEqual(status, 128 + signum, proc.stderr.read().decode())
        # What the session killed last may take a moment to go.
        left = lambda: wine_session.prefix_processes(prefix, holder_too=True)  # noqa: E731
        wait_until(lambda: not left(), 10.0, 0.05)
        self.assertEqual(left(), [])
        self.assertFalse(os.path.exists(prefix))

    def test_sigterm_ends_every_wine_process(self):
        self.stop_by(signal.SIGTERM)

    def test_sighup_ends_every_wine_process(self):
        self.stop_by(signal.SIGHUP)


if __name__ == "__main__":
    unittest.main()
