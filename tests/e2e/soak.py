"""Soak: the program under a long run of random input in a private X session.

Random client sizes from 1 x 1 to the screen's, clicks anywhere in the client
area but on "OK" and "ｷｬﾝｾﾙ", keys that do not end the program, "Render"
presses, and the About box opened from the window menu and closed, with a
_NET_WM_PING after every action. The run fails when the program ends, when
it leaves a ping unanswered for a second, when its resident set grows by more
than MEMORY_GROWTH_LIMIT between the end of the warm-up and the end, when the
picture is wrong at the end, or when it reports a sanitizer error or a
non-zero status on closing with Esc.

Bounded by PELORA_SOAK_ACTIONS actions and PELORA_SOAK_SECONDS seconds,
whichever comes first. The seed is printed; PELORA_SOAK_SEED replays a run.
The program is PELORA_EXE: the sanitizer build's own, when that build runs
the soak."""

import os
import random
import sys
import time

from display import ONE_TO_ONE
from pelora_app import PeloraApp
from program_case import WINDOW_POS, render_tool_picture
from random_input import PING_LIMIT_MS, RandomInput, SoakFailure
from x_session import XSession

DEFAULT_SEED = 20261222
DEFAULT_ACTIONS = 3000
DEFAULT_SECONDS = 240
WARM_UP_ACTIONS = 300  # the heap reaches its working size within these
MEMORY_GROWTH_LIMIT = 8 * 1024 * 1024
EXIT_TIMEOUT = 30.0  # a sanitizer's leak check at exit takes a while

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer")

# A sanitizer's freed-memory quarantine is kept small, so that it fills
# during the warm-up and does not pass for growth later. Leaks of the
# libraries under Qt are suppressed as in the widget tests.
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lsan.supp")
SANITIZER_ENV = {"ASAN_OPTIONS": "quarantine_size_mb=4:detect_leaks=1",
                 "LSAN_OPTIONS": f"suppressions={os.path.normpath(LSAN_SUPPRESSIONS)}:print_suppressions=0",
                 "UBSAN_OPTIONS": "print_stacktrace=1"}


def memory(pid):
    """Rss, Pss and the anonymous (heap and stack) part of a process, in
    bytes, from /proc/PID/smaps_rollup. Rss is the one compared: Pss moves as
    other processes map and unmap the same libraries."""
    fields = {}
    with open(f"/proc/{pid}/smaps_rollup") as f:
        for line in f:
            parts = line.split()
            if len(parts) == 3 and parts[2] == "kB":
                fields[parts[0].rstrip(":")] = int(parts[1]) * 1024
    return fields["Rss"], fields["Pss"], fields["Anonymous"]


def mib(n):
    return f"{n / (1024 * 1024):.1f} MiB"


def run():
    seed = int(os.environ.get("PELORA_SOAK_SEED", DEFAULT_SEED))
    max_actions = int(os.environ.get("PELORA_SOAK_ACTIONS", DEFAULT_ACTIONS))
    max_seconds = float(os.environ.get("PELORA_SOAK_SECONDS", DEFAULT_SECONDS))
    exe = os.environ["PELORA_EXE"]
    print(f"soak: seed {seed} (set PELORA_SOAK_SEED={seed} to replay), at most {max_actions} actions "
          f"or {max_seconds:.0f} s, program {exe}", flush=True)
    rng = random.Random(seed)
    rendered = render_tool_picture()
    test_pattern = render_tool_picture("--test-pattern")

    with XSession() as session:
        app = PeloraApp(session, exe=exe, env=SANITIZER_ENV)
        app.move(*WINDOW_POS)
        soak = RandomInput(app, rng, rendered, test_pattern)
        start = time.monotonic()
        try:
            soak.warm_up()
            while soak.actions < min(WARM_UP_ACTIONS, max_actions):
                soak.step()
            app.resize(*ONE_TO_ONE)
            before = memory(app.pid)
            server_before = memory(session.xvfb.pid)
            while soak.actions < max_actions and time.monotonic() - start < max_seconds:
                soak.step()
            soak.check_picture()
            after = memory(app.pid)
            server_after = memory(session.xvfb.pid)
        except (SoakFailure, AssertionError, RuntimeError) as failure:
            print(f"soak: FAILED after {soak.actions} actions: {failure}")
            print("soak: the last actions:\n  " + "\n  ".join(soak.log))
            print(f"soak: program stderr:\n{app.stderr()[-4000:]}")
            return 1
        took = time.monotonic() - start

        pings = sorted(soak.pings)
        print(f"soak: {soak.actions} actions in {took:.0f} s: {soak.renders} Render presses, "
              f"{soak.abouts} About boxes")
        print(f"soak: ping round trip median {pings[len(pings) // 2]:.1f} ms, max {soak.max_ping:.1f} ms "
              f"(limit {PING_LIMIT_MS} ms)")
        growth = after[0] - before[0]
        print(f"soak: program Rss {mib(before[0])} -> {mib(after[0])} ({mib(growth)}, "
              f"limit +{mib(MEMORY_GROWTH_LIMIT)}); Pss {mib(before[1])} -> {mib(after[1])}, "
              f"anonymous {mib(before[2])} -> {mib(after[2])}")
        print(f"soak: X server Rss {mib(server_before[0])} -> {mib(server_after[0])}")

        session.key("Escape")
        status = app.wait_exit(EXIT_TIMEOUT)
        err = app.stderr()
        failures = []
        if growth > MEMORY_GROWTH_LIMIT:
            failures.append(f"the program's memory grew by {mib(growth)}")
        if status != 0:
            failures.append(f"Esc at the end: exit status {status}")
        if any(mark in err for mark in SANITIZER_MARKS):
            failures.append("a sanitizer reported an error")
        if failures:
            print("soak: FAILED: " + "; ".join(failures))
            print(f"soak: program stderr:\n{err[-8000:]}")
            return 1
    print("soak: passed")
    return 0


if __name__ == "__main__":
    sys.exit(run())
