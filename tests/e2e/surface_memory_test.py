"""The window grown past the memory the program may have: under an
address-space limit (prlimit --as) the client area is made larger than a
surface for it fits in. The program keeps running with the surface it
has, answers the window manager, and at the next size that fits draws
every pixel right again."""

import os
import stat
import tempfile
import unittest

from display import picture_problem
from pelora_app import SETTLE_TIMEOUT, PeloraApp, program_path
from program_case import ProgramCase
from x_session import XSession, wait_until

# Address-space limits in bytes, and the sizes past them asked for one after
# the other; then one that fits in any.
LIMITS = [("400 MB", 400_000_000), ("1 GB", 1_000_000_000), ("4 GB", 4_000_000_000)]
PAST = [(8000, 8000), (16000, 16000), (32000, 32000)]
FITS = (1000, 700)


def limited(directory, limit):
    """A program that runs the program under that address-space limit: it
    execs prlimit, which execs the program, so the process is the program's."""
    path = os.path.join(directory, "limited")
    with open(path, "w", encoding="utf-8") as f:
        f.write(f"#!/bin/sh\nexec prlimit --as={limit} -- '{program_path()}' \"$@\"\n")
    os.chmod(path, stat.S_IRWXU)
    return path


class SurfaceMemoryTest(ProgramCase):
    def test_sizes_past_the_memory_limit(self):
        problems = []
        for name, limit in LIMITS:
            with tempfile.TemporaryDirectory(prefix="pelora-memory-") as tmp, XSession() as session:
                app = PeloraApp(session, exe=limited(tmp, limit))
                app.move(0, 0)
                background = self.background(app.settle())
                for width, height in PAST + [FITS]:
                    before = app.geometry()
                    app.request_size(width, height)
                    wait_until(lambda: app.geometry() != before, SETTLE_TIMEOUT)
                    if not app.alive():
                        problems.append(f"under {name}, at {width}x{height}: the program ended with status "
                                        f"{app.proc.returncode}; stderr {app.stderr()[-300:]!r}")
                        break
                    if app.ping(int(SETTLE_TIMEOUT * 1000)) is None:
                        problems.append(f"under {name}, at {width}x{height}: the window does not answer in {SETTLE_TIMEOUT:.0f} s")
                        break
                else:
                    problem = app.wait_picture(lambda shot: picture_problem(shot, self.test_pattern, background))
                    if problem:
                        problems.append(f"under {name}, back at {FITS[0]}x{FITS[1]}: {problem}")
        self.assertEqual(problems, [], "\n".join(problems))


if __name__ == "__main__":
    unittest.main()
