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
PELORA_SOAK_EXE names the program (an AddressSanitizer build, say), else
PELORA_EXE."""

import collections
import os
import random
import sys
import time

from image import picture_problem
from pelora_app import ABOUT_CAPTION, PeloraApp, find_buttons
from program_case import ONE_TO_ONE, WINDOW_POS, render_tool_picture
from x_session import SCREEN_HEIGHT, SCREEN_WIDTH, XSession, wait_until

DEFAULT_SEED = 20261222
DEFAULT_ACTIONS = 3000
DEFAULT_SECONDS = 240
WARM_UP_ACTIONS = 150
MEMORY_GROWTH_LIMIT = 8 * 1024 * 1024
PING_LIMIT_MS = 1000
EXIT_TIMEOUT = 30.0  # a sanitizer's leak check at exit takes a while

# Keys that neither end the program nor open its menu. Space and Enter only
# ever follow a click on "Render", which gives it the focus.
SAFE_KEYS = ["Tab", "shift+Tab", "Left", "Right", "Up", "Down", "Home", "End", "BackSpace",
             *"abcdefghijklmnopqrstuvwxyz0123456789"]

SANITIZER_MARKS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:",
                   "SUMMARY: AddressSanitizer", "SUMMARY: UndefinedBehaviorSanitizer")

# A sanitizer's freed-memory quarantine is kept small, so that it fills
# during the warm-up and does not pass for growth later. Leaks of the
# libraries under Qt are suppressed as in the widget tests.
LSAN_SUPPRESSIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), os.pardir, "lsan.supp")
SANITIZER_ENV = {"ASAN_OPTIONS": "quarantine_size_mb=4:detect_leaks=1",
                 "LSAN_OPTIONS": f"suppressions={os.path.normpath(LSAN_SUPPRESSIONS)}:print_suppressions=0",
                 "UBSAN_OPTIONS": "print_stacktrace=1"}


class SoakFailure(Exception):
    pass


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


class Soak:
    def __init__(self, app, rng, rendered, test_pattern):
        self.app = app
        self.session = app.session
        self.rng = rng
        self.rendered = rendered
        self.test_pattern = test_pattern
        self.log = collections.deque(maxlen=30)
        self.actions = 0
        self.renders = 0
        self.abouts = 0
        self.max_ping = 0.0
        self.pings = []
        shot = app.resize(*ONE_TO_ONE)
        self.background = shot.pixel(5, shot.height - 5)
        self.buttons = find_buttons(shot, self.background)
        if len(self.buttons) != 3:
            raise SoakFailure(f"expected three buttons, found {self.buttons}")
        ok, cancel, self.render_rect = self.buttons
        self.forbidden = [grow(ok, 3), grow(cancel, 3)]

    def step(self):
        roll = self.rng.random()
        if roll < 0.15:
            self.resize()
        elif roll < 0.45:
            self.click()
        elif roll < 0.75:
            key = self.rng.choice(SAFE_KEYS)
            self.note(f"key {key}")
            self.session.key(key)
        elif roll < 0.87:
            self.press_render()
        elif roll < 0.93:
            self.about_box()
        elif roll < 0.97:
            self.menu_dismissed()
        else:
            self.note("pause")
            time.sleep(0.05)
        self.actions += 1
        self.check_answering()

    def note(self, what):
        self.log.append(f"{self.actions + 1}: {what}")

    def check_answering(self):
        self.app.check_alive()
        took = self.app.ping(PING_LIMIT_MS)
        if took is None:
            raise SoakFailure(f"no answer to a ping within {PING_LIMIT_MS} ms")
        self.max_ping = max(self.max_ping, took)
        self.pings.append(took)

    def resize(self):
        if self.rng.random() < 0.3:
            size = (self.rng.randint(1, 200), self.rng.randint(1, 200))
        else:
            size = (self.rng.randint(1, SCREEN_WIDTH), self.rng.randint(1, SCREEN_HEIGHT))
        self.note(f"resize {size[0]}x{size[1]}")
        self.app.request_size(*size)

    def visible_client(self):
        """(left, top, right, bottom) of the on-screen part of the client area, in its coordinates."""
        x, y, w, h = self.app.geometry()
        return max(-x, 0), max(-y, 0), min(w, SCREEN_WIDTH - x), min(h, SCREEN_HEIGHT - y)

    def click(self, over=None):
        """A click in the client area, off "OK" and "ｷｬﾝｾﾙ" and off the
        screen rectangle over (a window above the main one)."""
        left, top, right, bottom = self.visible_client()
        if right <= left or bottom <= top:
            return
        for _ in range(20):
            px, py = self.rng.randrange(left, right), self.rng.randrange(top, bottom)
            covered = over and inside(over, *self.app.to_screen(px, py))
            if not covered and not any(inside(r, px, py) for r in self.forbidden):
                break
        else:
            return
        button = self.rng.choice([1, 1, 1, 2, 4, 5])
        double = button == 1 and self.rng.random() < 0.15
        self.note(f"{'double ' if double else ''}click {button} at ({px}, {py})")
        self.app.click_client(px, py, button)
        if double:
            self.session.run(["xdotool", "click", str(button)])

    def make_room(self, width, height):
        """Resizes the client area to one to one when it is smaller than width x height."""
        _, _, w, h = self.app.geometry()
        if w < width or h < height:
            self.note("resize to one to one")
            self.app.resize(*ONE_TO_ONE)

    def press_render(self):
        x, y, w, h = self.render_rect
        self.make_room(x + w + 1, y + h + 1)
        then = self.rng.choice(["", "space", "Return"])
        self.note(f"click Render{', then ' + then if then else ''}")
        self.app.click_rect(self.render_rect)
        if then:
            self.session.key(then)
        self.renders += 1

    def background_spot(self):
        _, _, _, h = self.app.geometry()
        return 60, h - 30

    def open_menu(self):
        self.make_room(*ONE_TO_ONE)
        if self.rng.random() < 0.5:
            self.note("right click on the background")
            self.app.click_client(*self.background_spot(), button=3)
        else:
            self.note("Shift+F10")
            self.session.key("shift+F10")
        return self.app.wait_popup(5.0)

    def about_box(self):
        self.open_menu()
        self.note("a: the About item")
        self.session.key("a")
        about = self.app.wait_window(ABOUT_CAPTION, 5.0)
        if not wait_until(lambda: self.session.focused_window() == about, 5.0):
            raise SoakFailure("the About box did not get the focus")
        # Input to the main window while the About box is up: blocked, harmless.
        for _ in range(self.rng.randint(0, 4)):
            if self.rng.random() < 0.5:
                self.resize()
            else:
                self.click(over=self.app.frame_geometry(about))
        if not wait_until(lambda: self.session.focused_window() == about, 5.0):
            raise SoakFailure("the About box lost the focus to input behind it")
        self.note("Enter: the About box's OK")
        self.session.key("Return")
        self.app.wait_gone(about, 5.0)
        self.abouts += 1

    def menu_dismissed(self):
        popup = self.open_menu()
        self.note("click on the background: the menu closes")
        self.app.click_client(*self.background_spot())
        self.app.wait_gone(popup, 5.0)

    def check_picture(self):
        self.app.resize(*ONE_TO_ONE)
        source = self.rendered if self.renders else self.test_pattern
        problem = self.app.wait_picture(lambda shot: picture_problem(shot, source, self.background))
        if problem:
            raise SoakFailure(f"the picture at the end: {problem}")


def grow(rect, by):
    x, y, w, h = rect
    return x - by, y - by, w + 2 * by, h + 2 * by


def inside(rect, px, py):
    x, y, w, h = rect
    return x <= px < x + w and y <= py < y + h


def run():
    seed = int(os.environ.get("PELORA_SOAK_SEED", DEFAULT_SEED))
    max_actions = int(os.environ.get("PELORA_SOAK_ACTIONS", DEFAULT_ACTIONS))
    max_seconds = float(os.environ.get("PELORA_SOAK_SECONDS", DEFAULT_SECONDS))
    exe = os.environ.get("PELORA_SOAK_EXE") or os.environ["PELORA_EXE"]
    print(f"soak: seed {seed} (set PELORA_SOAK_SEED={seed} to replay), at most {max_actions} actions "
          f"or {max_seconds:.0f} s, program {exe}", flush=True)
    rng = random.Random(seed)
    rendered = render_tool_picture()
    test_pattern = render_tool_picture("--test-pattern")

    with XSession() as session:
        app = PeloraApp(session, exe=exe, env=SANITIZER_ENV)
        app.move(*WINDOW_POS)
        soak = Soak(app, rng, rendered, test_pattern)
        start = time.monotonic()
        try:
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
        except (SoakFailure, AssertionError) as failure:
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
