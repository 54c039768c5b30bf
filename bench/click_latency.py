#!/usr/bin/env python3
"""Click to pixels and a resize storm: Pelora against a like-for-like
reference, a plain Qt dialog with the same three buttons and a picture label
that takes the rendered picture on a click of its "Render".

Runs in the end-to-end harness (tests/e2e): a private Xvfb with openbox, so
it needs no display of its own, and everything it starts is stopped when it
ends. For each square side s it starts each program N times, taking turns so
that the two series share the machine's load; each run puts the window at
the tests' place, sizes its client area to the least whose square has side s, lets it
settle, finds "Render" in the button column, and has pelora_click_latency
click it and time the click until the centre of the square shows the
triangle colour: first the first click, then --repeats repeated clicks, each
after the probe has painted the watched pixel black behind the window's
back. For every click the X server counts, through XDamage, the pixels
drawn into the window until 200 ms after the colour showed: the square, the
buttons' pressed and released looks and whatever else the click put there.

Then the storm: each program once more, 200 times resized (client sizes
going round from 400 x 300 to 1130 x 1020) and "Render" clicked after each,
then sized back to where it began, with the growth of its resident memory
(VmRSS) and of its peak (VmHWM) and the processor time it spent (user +
system), read from /proc before and after.

Usage:

    bench/click_latency.py [--runs N] [--repeats N] [--sides 512,1000] [--storm N]
                           [--build-dir DIR] [--no-build]

First brings the programs it runs up to date in the build directory (build/,
the release preset's, configured when it is not yet), unless --no-build.
The program is BUILD_DIR/app/pelora unless PELORA_EXE names another; the
program's layout and colours are read from the build's facts module,
BUILD_DIR/tests/facts/pelora_facts.py.
Prints, for each side, the median, min and max in ms of each series, the
median pixels put per click, and the ratios of the medians; then the storm's
figures. Exit status 0, or 1 when something could not be measured.
"""

import argparse
import os
import statistics
import subprocess
import sys
import time

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.dont_write_bytecode = True

# What the runs need from the build; -j 6 leaves the rest of a shared
# machine to others.
TARGETS = ["pelora", "pelora_click_latency", "pelora_reference_dialog", "pelora_net_wm", "pelora_facts_module"]
BUILD_JOBS = "6"


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        if os.path.abspath(build_dir) != os.path.join(REPO, "build"):
            raise SystemExit(f"click_latency: {build_dir} is not a configured build directory")
        subprocess.run(["cmake", "--preset", "release"], cwd=REPO, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", BUILD_JOBS, "--target", *TARGETS],
                   check=True, stdout=subprocess.DEVNULL)


def build_options(parser):
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"), help="the release build (build/)")
    parser.add_argument("--no-build", action="store_true", help="run what is built, as it is")


# The harness below knows the program through the build's facts module: the
# build is brought up to date first, then its module put on the path.
if __name__ == "__main__":
    _prepare = argparse.ArgumentParser(add_help=False)
    build_options(_prepare)
    _build = _prepare.parse_known_args()[0]
    if not _build.no_build and not {"-h", "--help"} & set(sys.argv):
        build(_build.build_dir)
    sys.path.insert(0, os.path.join(os.path.abspath(_build.build_dir), "tests", "facts"))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))

import x_session  # noqa: E402
from display import client_size, image_side  # noqa: E402
from pelora_app import BUTTON_COLUMN, PROGRAM_ENV, PeloraApp, button_rect, find_buttons  # noqa: E402
from pelora_facts import IDC_RENDER, MARGIN_LEFT, MARGIN_TOP, TRIANGLE_COLOUR  # noqa: E402
from program_case import WINDOW_POS  # noqa: E402
from x_session import START_TIMEOUT, XSession, stop_process, wait_until  # noqa: E402

# A screen on which the window at WINDOW_POS fits whole at the largest side
# asked for by default, so that no part of its picture is clipped away.
SCREEN = (1600, 1200)

REFERENCE_CAPTION = "Pelora reference dialog"


class ReferenceApp(PeloraApp):
    """pelora_reference_dialog in a session, found by its caption."""

    def __init__(self, session, exe):  # PeloraApp's, but for the caption
        self.session = session
        self.stdout_path = os.path.join(session.dir, "reference.stdout")
        self.stderr_path = os.path.join(session.dir, "reference.stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = session.spawn([exe], env=dict(session.env, **PROGRAM_ENV), stdout=out, stderr=err)
        self.window = self.wait_window(REFERENCE_CAPTION)
        if not wait_until(lambda: session.focused_window() == self.window, START_TIMEOUT):
            raise AssertionError("the reference dialog did not get the keyboard focus")


def process_usage(pid):
    """(resident memory, its peak so far, both in kB; processor time in s:
    user + system) of a process."""
    with open(f"/proc/{pid}/status") as f:
        status = dict(line.split(":", 1) for line in f if ":" in line)
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime, stime
    return int(status["VmRSS"].split()[0]), int(status["VmHWM"].split()[0]), ticks / os.sysconf("SC_CLK_TCK")


class Series:
    """One program's samples at one side."""

    def __init__(self):
        self.first, self.repeated, self.first_pixels, self.repeated_pixels = [], [], [], []


class Bench:
    def __init__(self, args):
        build = os.path.abspath(args.build_dir)
        self.pelora = os.environ.get("PELORA_EXE") or os.path.join(build, "app", "pelora")
        self.reference = os.path.join(build, "bench", "pelora_reference_dialog")
        self.probe = os.path.join(build, "bench", "pelora_click_latency")
        # The harness's settle() pings the window through this helper.
        os.environ.setdefault("PELORA_NET_WM", os.path.join(build, "tests", "e2e", "pelora_net_wm"))
        missing = [p for p in (self.pelora, self.reference, self.probe, os.environ["PELORA_NET_WM"])
                   if not os.access(p, os.X_OK)]
        if missing:
            raise SystemExit("click_latency: not built: " + ", ".join(missing) +
                             "\n(build them with: cmake --preset release && cmake --build --preset release)")
        self.probe_options = ["--settle-ms", str(args.settle_ms), "--poll-us", str(args.poll_us), "--count-pixels"]
        self.repeats = args.repeats

    def start(self, session, which):
        return PeloraApp(session, self.pelora) if which == "pelora" else ReferenceApp(session, self.reference)

    def sized(self, app, side):
        app.move(*WINDOW_POS)
        shot = app.resize(*client_size(side))
        if image_side(shot.width, shot.height) != side:
            raise AssertionError(f"the client area is {shot.width}x{shot.height}, not {client_size(side)}")
        return shot

    @staticmethod
    def render_point(shot):
        rects = find_buttons(shot, shot.pixel(5, shot.height - 5))
        if len(rects) != len(BUTTON_COLUMN):
            raise AssertionError(f"controls in the button column: {rects}")
        x, y, w, h = button_rect(rects, IDC_RENDER)
        return x + w // 2, y + h // 2

    def click(self, app, point, side, repeated):
        """Has the probe click at the client point and time it until the
        square's centre shows the triangle; returns (ms, pixels put)."""
        click = app.to_screen(*point)
        watch = app.to_screen(MARGIN_LEFT + side // 2, MARGIN_TOP + side // 2)
        options = self.probe_options + (["--repaint-first"] if repeated else [])
        out = app.session.run([self.probe, *options, *map(str, click), *map(str, watch), *map(str, TRIANGLE_COLOUR)])
        ms, pixels = out.split()
        return float(ms), int(pixels)

    def sample(self, session, which, side, series):
        app = self.start(session, which)
        try:
            point = self.render_point(self.sized(app, side))
            ms, pixels = self.click(app, point, side, repeated=False)
            series.first.append(ms)
            series.first_pixels.append(pixels)
            for _ in range(self.repeats):
                app.settle()
                ms, pixels = self.click(app, point, side, repeated=True)
                series.repeated.append(ms)
                series.repeated_pixels.append(pixels)
        finally:
            stop_process(app.proc)

    def storm(self, session, which, renders):
        """The growth of resident memory and of its peak, in kB, and the
        processor time in s, over `renders` resizes, each followed by a
        click on "Render", and a last resize back to the size it began at."""
        app = self.start(session, which)
        try:
            point = self.render_point(self.sized(app, 512))
            click = app.to_screen(*point)
            rss0, peak0, cpu0 = process_usage(app.pid)
            for i in range(renders):
                width = 400 + (i * 37) % 731   # 400 .. 1130
                height = 300 + (i * 53) % 721  # 300 .. 1020
                session.run(["xdotool", "windowsize", str(app.window), str(width), str(height),
                             "mousemove", *map(str, click), "click", "1"])
            self.sized(app, 512)
            rss1, peak1, cpu1 = process_usage(app.pid)
            return rss1 - rss0, peak1 - peak0, cpu1 - cpu0
        finally:
            stop_process(app.proc)


def summary(name, samples):
    return (f"  {name:<34} median {statistics.median(samples):6.2f}   "
            f"min {min(samples):6.2f}   max {max(samples):6.2f}")


def ratio(a, b):
    return statistics.median(a) / statistics.median(b)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15, help="runs of each program per side (15)")
    parser.add_argument("--repeats", type=int, default=5, help="repeated clicks after each first one (5)")
    parser.add_argument("--sides", default="512,1000", help="square sides, comma-separated (512,1000)")
    parser.add_argument("--storm", type=int, default=200, help="resizes and renders of the storm; 0: none (200)")
    parser.add_argument("--settle-ms", type=int, default=300,
                        help="the probe's wait between moving the pointer and the press (300)")
    parser.add_argument("--poll-us", type=int, default=100,
                        help="the probe's pause between two reads of the watched pixel (100)")
    parser.add_argument("-v", "--verbose", action="store_true", help="print every first click's sample")
    build_options(parser)
    args = parser.parse_args()
    sides = [int(s) for s in args.sides.split(",")]
    if args.runs < 1 or args.repeats < 1 or args.storm < 0 or any(s < 1 for s in sides):
        parser.error("--runs, --repeats and every side must be at least 1, --storm at least 0")

    bench = Bench(args)
    width = max(SCREEN[0], WINDOW_POS[0] + client_size(max(sides))[0] + 40)
    height = max(SCREEN[1], WINDOW_POS[1] + client_size(max(sides))[1] + 60)
    x_session.SCREEN_WIDTH, x_session.SCREEN_HEIGHT = width, height

    print(f"Click to pixels, from the press to the first sight of the triangle colour at the "
          f"square's centre, {args.runs} runs a series, in ms; pixels put into the window per click")
    print(f"program: {bench.pelora}")
    print(f"load average at the start: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    started = time.monotonic()
    try:
        with XSession() as session:
            for side in sides:
                pelora, reference = Series(), Series()
                for run in range(args.runs):
                    bench.sample(session, "pelora", side, pelora)
                    bench.sample(session, "reference", side, reference)
                    if args.verbose:
                        print(f"  run {run + 1}: pelora {pelora.first[-1]:.2f}, reference {reference.first[-1]:.2f}",
                              flush=True)
                cw, ch = client_size(side)
                print(f"s = {side} (client {cw} x {ch}):")
                print(summary('pelora, first click', pelora.first))
                print(summary('reference dialog, first click', reference.first))
                print(summary('pelora, repeated clicks', pelora.repeated))
                print(summary('reference dialog, repeated clicks', reference.repeated))
                print(f"  {'pelora / reference (medians)':<34} first {ratio(pelora.first, reference.first):.3f}"
                      f"   repeated {ratio(pelora.repeated, reference.repeated):.3f}")
                print(f"  {'pixels put per click (median)':<34} pelora {statistics.median(pelora.first_pixels):.0f}"
                      f" first, {statistics.median(pelora.repeated_pixels):.0f} repeated; reference "
                      f"{statistics.median(reference.first_pixels):.0f} first, "
                      f"{statistics.median(reference.repeated_pixels):.0f} repeated; the square {side * side}",
                      flush=True)
            if args.storm:
                print(f"Resize storm: {args.storm} resizes, each followed by a click on Render:")
                figures = {which: bench.storm(session, which, args.storm) for which in ("pelora", "reference")}
                for which, (rss, peak, cpu) in figures.items():
                    print(f"  {which:<10} RSS growth {rss / 1024:7.2f} MB   peak RSS growth {peak / 1024:7.2f} MB"
                          f"   processor time {cpu:6.2f} s")
                (prss, ppeak, pcpu), (rrss, rpeak, rcpu) = figures["pelora"], figures["reference"]
                print(f"  pelora / reference: processor time {pcpu / rcpu:.3f}; RSS growth {prss / 1024:.2f} MB "
                      f"against {rrss / 1024:.2f}, peak {ppeak / 1024:.2f} against {rpeak / 1024:.2f}", flush=True)
    except (AssertionError, RuntimeError, subprocess.SubprocessError, ValueError) as e:
        print(f"click_latency: {e}", file=sys.stderr)
        return 1
    print(f"load average at the end: {' '.join(f'{v:.2f}' for v in os.getloadavg())}; "
          f"{time.monotonic() - started:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
