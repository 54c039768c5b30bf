#!/usr/bin/env python3
"""Start-up under Wine: pelora.exe against a minimal Win32 program.

Runs in the Windows tests' Wine session (tests/wine/wine_session.py: a
prefix of its own on a private Xvfb with openbox, its wineserver kept
running, so no start pays for booting Wine). Each round starts pelora.exe
and the anchor, pelora_minimal_window.exe (the classic "Hello, Windows":
one window class, one window of the program's client size, a line of text
on WM_PAINT, no hardening), each through the Linux build's
pelora_startup_probe, which forks the Wine loader and times it to the
program's window mapped and to the first frame the X server reports inside
it, and waits for the prefix to be idle after each. The rounds take turns,
the order turned every round, so that the two series share the machine's
load.

Usage:

    bench/startup_win32.py [--rounds N] [--build-dir DIR] [--linux-build-dir DIR] [--no-build]

First brings the programs it runs up to date (the windows preset's build in
build-win/, and the probe in the release build, build/), unless --no-build.
Prints each series' median, min and max in ms and the ratio of the medians,
pelora.exe / minimal Win32 program. Exit status 0, or 1 when something could
not be measured.
"""

import argparse
import os
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(REPO, "bench"))
sys.path.insert(0, os.path.join(REPO, "tests", "wine"))

from bench_report import add_probe_sample, build, build_options, in_turns, load_average, report_series  # noqa: E402
import wine_session  # noqa: E402


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--rounds", type=int, default=10, help="starts of each program, in turns (10)")
    parser.add_argument("--linux-build-dir", default=os.path.join(REPO, "build"),
                        help="the release build that holds the probe (build/)")
    build_options(parser, default="build-win", preset="windows")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds must be at least 1")
    if not args.no_build:
        build(args.build_dir, ["pelora", "pelora_minimal_window"], preset="windows")
        build(args.linux_build_dir, ["pelora_startup_probe"])
    built = os.path.abspath(args.build_dir)
    programs = {
        "pelora.exe": os.path.join(built, "app", "pelora.exe"),
        "minimal Win32 program": os.path.join(built, "bench", "win32", "pelora_minimal_window.exe"),
    }
    probe = os.path.join(os.path.abspath(args.linux_build_dir), "bench", "pelora_startup_probe")

    samples = {name: {"mapped": [], "first frame": []} for name in programs}
    print(f"Wine start-up, {args.rounds} rounds in turns: ms from the fork of the Wine loader")
    print(f"load average at the start: {load_average()}")
    started = time.monotonic()
    try:
        with wine_session.WineSession() as session:
            def start(exe):
                # The probe's output goes to a file: the Wine services that
                # the first program starts would keep a pipe open.
                out = os.path.join(session.prefix.dir, "probe.out")
                with open(out, "w") as f:
                    subprocess.run([probe, wine_session.WINE, exe], env=session.env, stdin=subprocess.DEVNULL,
                                   stdout=f, stderr=subprocess.DEVNULL, timeout=120, check=True)
                with open(out) as f:
                    return f.read()

            for exe in programs.values():  # once each, so that no round pays for a first start
                start(exe)
            for name, exe in in_turns(programs, args.rounds):
                add_probe_sample(samples[name], start(exe))
                session.prefix.wait_idle()
    except (RuntimeError, subprocess.SubprocessError, ValueError) as e:
        print(f"startup_win32: {e}", file=sys.stderr)
        return 1
    report_series("Wine start-up", samples, "pelora.exe", "minimal Win32 program", started)
    return 0


if __name__ == "__main__":
    sys.exit(main())
