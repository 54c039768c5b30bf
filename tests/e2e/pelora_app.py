"""The program under test, running in an XSession: its windows, its client
area on screen, the buttons found there, and its process."""

import os
import subprocess
import time

from pelora_facts import MARGIN_LEFT, RENDER_DIALOG
from x_session import START_TIMEOUT, WAIT_SCALE, wait_until

# The render dialog's push buttons, top to bottom as find_buttons finds them.
BUTTON_COLUMN = sorted(RENDER_DIALOG.buttons(), key=lambda c: c.y)

# The X11 backend with logical pixels equal to screen pixels and a fixed font
# resolution, whatever the environment of the test run says, so that the
# layout is the same on every machine.
PROGRAM_ENV = {
    "QT_QPA_PLATFORM": "xcb",
    "QT_SCALE_FACTOR": "1",
    "QT_ENABLE_HIGHDPI_SCALING": "0",
    "QT_AUTO_SCREEN_SCALE_FACTOR": "0",
    "QT_FONT_DPI": "96",
}

SETTLE_TIMEOUT = 10.0 * WAIT_SCALE  # seconds for a repaint to reach the screen


def program_path():
    return os.environ["PELORA_EXE"]


class ProgramEnded(AssertionError):
    pass


class PeloraApp:
    """One run of the program in a session, with its main window found.
    env: variables set for it over PROGRAM_ENV (None leaves one out)."""

    def __init__(self, session, exe=None, env=None):
        self.session = session
        self.stdout_path = os.path.join(session.dir, "pelora.stdout")
        self.stderr_path = os.path.join(session.dir, "pelora.stderr")
        run_env = dict(session.env, **PROGRAM_ENV)
        run_env.update(env or {})
        run_env = {k: v for k, v in run_env.items() if v is not None}  # None: left out
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.proc = session.spawn([exe or program_path()], env=run_env, stdout=out, stderr=err)
        self.window = self.wait_window(RENDER_DIALOG.caption)
        if not wait_until(lambda: session.focused_window() == self.window, START_TIMEOUT):
            raise AssertionError("the main window did not get the keyboard focus")

    @property
    def pid(self):
        return self.proc.pid

    def alive(self):
        return self.proc.poll() is None

    def check_alive(self):
        if not self.alive():
            raise ProgramEnded(f"the program ended with status {self.proc.returncode}; "
                               f"stderr: {self.stderr()!r}")

    def stderr(self):
        with open(self.stderr_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_exit(self, timeout):
        """The exit status, or None when the process is still running after timeout seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def windows(self):
        """The process's mapped windows: its top-level clients and open popups."""
        out = self.session.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.pid)],
                               check=False)
        return [int(w) for w in out.split()]

    def name(self, window):
        return self.session.run(["xdotool", "getwindowname", str(window)], check=False).strip()

    def prop(self, window, name):
        """The value of a window property as xprop prints it, without the
        name and type before it; empty when the window does not have it."""
        out = self.session.run(["xprop", "-id", str(window), name], check=False).strip()
        head, paren, rest = out.partition(")")
        if not paren or not head.startswith(name + "("):
            return ""
        return rest.lstrip(" =:").strip()

    def windows_named(self, caption):
        """The process's managed windows with that caption (a popup menu may
        carry the program's name too)."""
        popups = self.popups()
        return [w for w in self.windows() if w not in popups and self.name(w) == caption]

    def popups(self):
        """The open popup menus: the process's windows that bypass the window manager."""
        return [w for w in self.windows()
                if "Override Redirect State: yes"
                in self.session.run(["xwininfo", "-id", str(w)], check=False)]

    def wait_window(self, caption, timeout=START_TIMEOUT):
        def found():
            self.check_alive()
            named = self.windows_named(caption)
            return named[0] if named else None

        window = wait_until(found, timeout, 0.05)
        if not window:
            raise AssertionError(f"no window captioned {caption!r} appeared in {timeout:.0f} s; "
                                 f"{self.where_it_waits()}")
        return window

    def where_it_waits(self):
        """What the process has shown and where each of its threads waits:
        for a window that never came, whether the program stalled, and in
        what, or the harness missed it."""
        windows = [f"0x{w:x} {self.name(w)!r} {self.prop(w, 'WM_STATE') or 'unmanaged'}"
                   for w in map(int, self.session.run(["xdotool", "search", "--pid", str(self.pid)],
                                                      check=False).split())]
        threads = []
        for task in sorted(os.listdir(f"/proc/{self.pid}/task"), key=int):
            def read(name):
                try:
                    with open(f"/proc/{self.pid}/task/{task}/{name}", encoding="utf-8") as f:
                        return f.read().strip()
                except OSError:
                    return "?"
            threads.append(f"{read('comm')} in {read('wchan') or 'running'}")
        return (f"its windows: {'; '.join(windows) or 'none'}; its threads: {', '.join(threads)}; "
                f"stderr: {self.stderr()[-500:]!r}")

    def wait_popup(self, timeout=5.0 * WAIT_SCALE):
        def found():
            self.check_alive()
            return self.popups()

        popups = wait_until(found, timeout, 0.05)
        if not popups:
            raise AssertionError(f"no popup menu appeared in {timeout:.0f} s")
        return popups[0]

    def wait_gone(self, window, timeout=START_TIMEOUT):
        if not wait_until(lambda: window not in self.windows(), timeout, 0.05):
            raise AssertionError(f"window 0x{window:x} still shown after {timeout:.0f} s")

    def geometry(self, window=None):
        """(x, y, width, height) of a client window (the main one by default),
        x and y on the screen, without the window manager's frame."""
        out = self.session.run(["xwininfo", "-id", str(window or self.window)])
        fields = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            fields[key] = value.strip()
        return (int(fields["Absolute upper-left X"]), int(fields["Absolute upper-left Y"]),
                int(fields["Width"]), int(fields["Height"]))

    def frame_geometry(self, window=None):
        """(x, y, width, height) of a window with the manager's frame around it."""
        x, y, w, h = self.geometry(window)
        extents = self.prop(window or self.window, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0, 0, 0, 0)
        return x - left, y - top, w + left + right, h + top + bottom

    def move(self, x, y):
        self.session.run(["xdotool", "windowmove", str(self.window), str(x), str(y)])

    def request_size(self, width, height):
        self.session.run(["xdotool", "windowsize", str(self.window), str(width), str(height)])

    def resize(self, width, height):
        """Sizes the client area to width x height and waits until the window
        reports that size and its picture has settled."""
        self.request_size(width, height)
        if not wait_until(lambda: self.geometry()[2:] == (width, height), SETTLE_TIMEOUT):
            raise AssertionError(f"the client area stays {self.geometry()[2:]} "
                                 f"after a request for {(width, height)}")
        return self.settle()

    def client_shot(self):
        """What the screen shows of the client area (the part on the screen)."""
        shot = self.session.screenshot()
        x, y, w, h = self.geometry()
        left, top = max(x, 0), max(y, 0)
        right, bottom = min(x + w, shot.width), min(y + h, shot.height)
        return shot.crop(left, top, right - left, bottom - top)

    def ping(self, timeout_ms=int(1000 * WAIT_SCALE)):
        """The round trip in ms of a _NET_WM_PING to the main window, or None
        when it is not answered within timeout_ms."""
        done = subprocess.run([os.environ["PELORA_NET_WM"], "ping", str(self.window), str(timeout_ms)],
                              env=self.session.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=timeout_ms / 1000 + 30)
        return float(done.stdout) if done.returncode == 0 else None

    def settle(self, timeout=SETTLE_TIMEOUT):
        """Waits until the program has handled the events sent so far and the
        client area looks the same in two screenshots in a row; returns it."""
        deadline = time.monotonic() + timeout
        previous = None
        while True:
            self.check_alive()
            self.ping(int(timeout * 1000))
            shot = self.client_shot()
            if previous is not None and shot.data == previous.data:
                return shot
            if time.monotonic() >= deadline:
                raise AssertionError(f"the client area is still changing after {timeout:.0f} s")
            previous = shot
            time.sleep(0.05)

    def wait_picture(self, check, timeout=SETTLE_TIMEOUT):
        """Takes client screenshots until check(shot) returns None (the picture
        is as expected) or timeout seconds pass; returns check's last word."""
        deadline = time.monotonic() + timeout
        while True:
            self.check_alive()
            problem = check(self.client_shot())
            if problem is None or time.monotonic() >= deadline:
                return problem
            time.sleep(0.05)

    def to_screen(self, x, y):
        cx, cy, _, _ = self.geometry()
        return cx + x, cy + y

    def click_client(self, x, y, button=1):
        self.session.click(*self.to_screen(x, y), button=button)

    def click_rect(self, rect, button=1):
        x, y, w, h = rect
        self.click_client(x + w // 2, y + h // 2, button)


def find_buttons(shot, background, column=MARGIN_LEFT):
    """The rectangles (x, y, width, height), top to bottom, of what stands out
    from the background in the client area's button column (x < column,
    the left margin at the client's scale)."""
    width = min(column, shot.width)
    plain = bytes(background) * width
    rects = []
    top = None
    for y in range(shot.height + 1):
        busy = y < shot.height and shot.row(y)[:width * 3] != plain
        if busy and top is None:
            top = y
        elif not busy and top is not None:
            xs = [x for r in range(top, y) for x in range(width)
                  if shot.row(r)[x * 3:x * 3 + 3] != bytes(background)]
            rects.append((min(xs), top, max(xs) - min(xs) + 1, y - top))
            top = None
    return rects


def button_rect(rects, control_id):
    """The rectangle of that control among those find_buttons found."""
    return rects[[c.id for c in BUTTON_COLUMN].index(control_id)]
