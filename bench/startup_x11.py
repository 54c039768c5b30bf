#!/usr/bin/env python3
"""Start-up on an X screen: Pelora against a plain Qt dialog.

Runs in the end-to-end harness (tests/e2e): a private Xvfb with openbox, so
it needs no display of its own, and everything it starts is stopped when it
ends. Each round starts the program and the anchor, pelora_plain_dialog
(the plainest Qt dialog with the same caption length, the same three
buttons and a 512 x 512 picture in a client area of the program's size),
each through pelora_startup_probe, which forks it and times it to its
window mapped and to the first frame the X server reports inside it, and
reads its peak resident memory (VmHWM) at that frame. The rounds take
turns, the order turned every round, so that the two series share the
machine's load.

Usage:

    bench/startup_x11.py [--rounds N] [--build-dir DIR] [--no-build]

First brings the programs it runs up to date in the build directory (build/,
the release preset's, configured when it is not yet), unless --no-build.
The program is BUILD_DIR/app/pelora unless PELORA_EXE names another.
Prints each series' median, min and max and the ratio of the medians,
Pelora / plain dialog, for each measure. Exit status 0, or 1 when something
could not be measured.
"""

import argparse
import os
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO, "bench"))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

from bench_report import add_probe_sample, build, build_options, in_turns, load_average, report_series  # noqa: E402
from x_session import XSession  # noqa: E402

TARGETS = ["pelora", "pelora_plain_dialog", "pelora_startup_probe", "pelora_facts_module"]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=10, help="starts of each program, in turns (10)")
    build_options(parser)
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    if not args.no_build:
        build(args.build_dir, TARGETS)
    built = os.path.abspath(args.build_dir)
    sys.path.insert(0, os.path.join(built, "tests", "facts"))
    from pelora_app import PROGRAM_ENV  # the harness's, which reads the build's facts
    programs = {
        "pelora": os.environ.get("PELORA_EXE") or os.path.join(built, "app", "pelora"),
        "plain Qt dialog": os.path.join(built, "bench", "pelora_plain_dialog"),
    }
    probe = os.path.join(built, "bench", "pelora_startup_probe")

    samples = {name: {"mapped": [], "first frame": [], "VmHWM": []} for name in programs}
    print(f"X11 start-up, {args.rounds} rounds in turns: ms from the fork, peak memory at the first frame in MB")
    print(f"load average at the start: {load_average()}")
    started = time.monotonic()
    try:
        with XSession() as session:
            env = dict(session.env, **PROGRAM_ENV)
            for name, exe in in_turns(programs, args.rounds):
                out = subprocess.run([probe, exe], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                     text=True, timeout=60, check=True, cwd=session.dir).stdout
                add_probe_sample(samples[name], out)
    except (RuntimeError, subprocess.SubprocessError, ValueError) as e:
        print(f"startup_x11: {e}", file=sys.stderr)
        return 1
    report_series("X11 start-up", samples, "pelora", "plain Qt dialog", started)
    return 0


if __name__ == "__main__":
    sys.exit(main())
