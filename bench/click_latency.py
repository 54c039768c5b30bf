#!/usr/bin/env python3
"""Click to pixels: how long a click on "Render" takes to reach the screen,
and beside it how long a plain Qt window takes to swap to a prepared picture
on a click.

Runs in the end-to-end harness (tests/e2e): a private Xvfb with openbox, so
it needs no display of its own, and everything it starts is stopped when it
ends. For each square side s it starts the program N times; each run puts
the window at the tests' place, sizes its client area to s + 130 by s + 20,
lets it settle, finds "Render" in the button column, and has
pelora_click_latency click it and time the click until the centre of the
square shows the triangle colour. One click a run: a render cannot be
undone, so a second click would leave nothing to watch. pelora_picture_swap
is started, sized, clicked at the same client point and watched at the same
pixel in the same way, one run of it after each run of the program, so that
the two series share the machine's load.

Usage:

    bench/click_latency.py [--runs N] [--sides 512,1000] [--build-dir DIR] [--no-build]

First brings the programs it runs up to date in the build directory (build/,
the release preset's, configured when it is not yet), unless --no-build.
The program is BUILD_DIR/app/pelora unless PELORA_EXE names another.
Prints, for each side, the median, min and max in ms of each series and the
ratio of the medians. Exit status 0, or 1 when something could not be
measured.
"""

import argparse
import os
import statistics
import subprocess
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(REPO, "tests", "e2e"))
sys.dont_write_bytecode = True

import x_session  # noqa: E402
from image import IMAGE_LEFT, IMAGE_TOP, image_side  # noqa: E402
from pelora_app import PROGRAM_ENV, PeloraApp, find_buttons  # noqa: E402
from program_case import WINDOW_POS  # noqa: E402
from x_session import START_TIMEOUT, XSession, stop_process, wait_until  # noqa: E402

# The bytes of the triangle's colour (1.0, 0.9, 0.5) in the frame buffer.
TRIANGLE = (255, 230, 127)

# A screen on which the window at WINDOW_POS fits whole at the largest side
# asked for by default, so that no part of its picture is clipped away.
SCREEN = (1600, 1200)

SWAP_CAPTION = "Pelora picture swap"

# What the runs need from the build; -j 6 leaves the rest of a shared
# machine to others.
TARGETS = ["pelora", "pelora_click_latency", "pelora_picture_swap", "pelora_net_wm"]
BUILD_JOBS = "6"


def build(build_dir):
    if not os.path.exists(os.path.join(build_dir, "CMakeCache.txt")):
        if os.path.abspath(build_dir) != os.path.join(REPO, "build"):
            raise SystemExit(f"click_latency: {build_dir} is not a configured build directory")
        subprocess.run(["cmake", "--preset", "release"], cwd=REPO, check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j", BUILD_JOBS, "--target", *TARGETS],
                   check=True, stdout=subprocess.DEVNULL)


def client_size(side):
    """The client area whose square has that side (margins 120 + 10 and 10 + 10)."""
    return side + 130, side + 20


class PictureSwapApp(PeloraApp):
    """pelora_picture_swap in a session, found by its caption."""

    def __init__(self, session, exe):  # PeloraApp's, but for the caption
        self.session = session
        self.stdout_path = os.path.join(session.dir, "swap.stdout")
        self.stderr_path = os.path.join(session.dir, "swap.stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = session.spawn([exe], env=dict(session.env, **PROGRAM_ENV), stdout=out, stderr=err)
        self.window = self.wait_window(SWAP_CAPTION)
        if not wait_until(lambda: session.focused_window() == self.window, START_TIMEOUT):
            raise AssertionError("the picture-swap window did not get the keyboard focus")


class Bench:
    def __init__(self, args):
        build = os.path.abspath(args.build_dir)
        self.pelora = os.environ.get("PELORA_EXE") or os.path.join(build, "app", "pelora")
        self.swap = os.path.join(build, "bench", "pelora_picture_swap")
        self.probe = os.path.join(build, "bench", "pelora_click_latency")
        # The harness's settle() pings the window through this helper.
        os.environ.setdefault("PELORA_NET_WM", os.path.join(build, "tests", "e2e", "pelora_net_wm"))
        missing = [p for p in (self.pelora, self.swap, self.probe, os.environ["PELORA_NET_WM"])
                   if not os.access(p, os.X_OK)]
        if missing:
            raise SystemExit("click_latency: not built: " + ", ".join(missing) +
                             "\n(build them with: cmake --preset release && cmake --build --preset release)")
        self.probe_options = ["--settle-ms", str(args.settle_ms), "--poll-us", str(args.poll_us)]
        self.render_point = {}  # side -> where "Render" is, in client coordinates

    def sized(self, app, side):
        app.move(*WINDOW_POS)
        shot = app.resize(*client_size(side))
        if image_side(shot.width, shot.height) != side:
            raise AssertionError(f"the client area is {shot.width}x{shot.height}, not {client_size(side)}")
        return shot

    def click(self, app, point, side):
        """Has the probe click at the client point and time it until the
        square's centre shows the triangle; returns the time in ms."""
        click = app.to_screen(*point)
        watch = app.to_screen(IMAGE_LEFT + side // 2, IMAGE_TOP + side // 2)
        out = app.session.run([self.probe, *self.probe_options, *map(str, click), *map(str, watch),
                               *map(str, TRIANGLE)])
        return float(out)

    def pelora_sample(self, session, side):
        app = PeloraApp(session, self.pelora)
        try:
            shot = self.sized(app, side)
            rects = find_buttons(shot, shot.pixel(5, shot.height - 5))
            if len(rects) != 3:
                raise AssertionError(f"controls in the button column: {rects}")
            x, y, w, h = rects[2]
            self.render_point[side] = (x + w // 2, y + h // 2)
            return self.click(app, self.render_point[side], side)
        finally:
            stop_process(app.proc)

    def swap_sample(self, session, side):
        app = PictureSwapApp(session, self.swap)
        try:
            self.sized(app, side)
            return self.click(app, self.render_point[side], side)
        finally:
            stop_process(app.proc)


def summary(name, samples):
    return (f"  {name:<24} median {statistics.median(samples):6.2f}   "
            f"min {min(samples):6.2f}   max {max(samples):6.2f}")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=15, help="runs of each program per side (15)")
    parser.add_argument("--sides", default="512,1000", help="square sides, comma-separated (512,1000)")
    parser.add_argument("--build-dir", default=os.path.join(REPO, "build"), help="the release build (build/)")
    parser.add_argument("--settle-ms", type=int, default=300,
                        help="the probe's wait between moving the pointer and the press (300)")
    parser.add_argument("--poll-us", type=int, default=100,
                        help="the probe's pause between two reads of the watched pixel (100)")
    parser.add_argument("--no-build", action="store_true", help="run what is built, as it is")
    parser.add_argument("-v", "--verbose", action="store_true", help="print every sample")
    args = parser.parse_args()
    sides = [int(s) for s in args.sides.split(",")]
    if args.runs < 1 or any(s < 1 for s in sides):
        parser.error("--runs and every side must be at least 1")

    if not args.no_build:
        build(args.build_dir)
    bench = Bench(args)
    width = max(SCREEN[0], WINDOW_POS[0] + client_size(max(sides))[0] + 40)
    height = max(SCREEN[1], WINDOW_POS[1] + client_size(max(sides))[1] + 60)
    x_session.SCREEN_WIDTH, x_session.SCREEN_HEIGHT = width, height

    print(f"Click to pixels, from the press to the first sight of the triangle colour at the "
          f"square's centre, {args.runs} runs a series, one click a run, in ms")
    print(f"program: {bench.pelora}")
    print(f"load average at the start: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    try:
        with XSession() as session:
            for side in sides:
                pelora, swap = [], []
                for run in range(args.runs):
                    pelora.append(bench.pelora_sample(session, side))
                    swap.append(bench.swap_sample(session, side))
                    if args.verbose:
                        print(f"  run {run + 1}: pelora {pelora[-1]:.2f}, plain {swap[-1]:.2f}", flush=True)
                cw, ch = client_size(side)
                print(f"s = {side} (client {cw} x {ch}):")
                print(summary('pelora, "Render"', pelora))
                print(summary("plain Qt picture swap", swap))
                print(f"  {'pelora / plain':<24} {statistics.median(pelora) / statistics.median(swap):.2f}"
                      " (medians)", flush=True)
    except (AssertionError, RuntimeError, subprocess.SubprocessError, ValueError) as e:
        print(f"click_latency: {e}", file=sys.stderr)
        return 1
    print(f"load average at the end: {' '.join(f'{v:.2f}' for v in os.getloadavg())}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
