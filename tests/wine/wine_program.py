"""pelora.exe under Wine, for the end-to-end tests: the program started in
the Wine session's prefix on its display (tests/wine/wine_session.py sets
WINEPREFIX and DISPLAY for the whole test run), its windows and controls as
Windows reports them (pelora_probe.exe), what the screen shows of them, and
the keyboard and mouse of the X server.

Where a window is on the screen is asked of Windows (the client origin from
ClientToScreen), not of the X server: under a framing window manager the
two differ by the frame."""

import os
import subprocess
import sys
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(_HERE), "e2e"))

from image import Image  # noqa: E402
from pelora_facts import RENDER_DIALOG  # noqa: E402
from x_session import spawn, stop_process, wait_until  # noqa: E402
import wine_session  # noqa: E402

DIALOG_CLASS = "#32770"
CRASH_CAPTIONS = ("Program Error", "Wine Debugger")

START_TIMEOUT = 30.0   # seconds for the program's first window
SETTLE_TIMEOUT = 10.0  # seconds for the picture to settle

# Window styles the probe reports.
SS_ICON = 0x3
SS_TYPEMASK = 0x1F

def wine(args, timeout=60, **kwargs):
    """Runs a Windows program to its end in the session's prefix."""
    kwargs.setdefault("stdin", subprocess.DEVNULL)
    kwargs.setdefault("capture_output", True)
    return subprocess.run([wine_session.WINE, *args], timeout=timeout, **kwargs)


class Window:
    def __init__(self, fields):
        self.hwnd = int(fields[0], 16)
        self.owner = int(fields[1], 16)
        self.enabled = fields[2] == "1"
        self.cls = fields[3]
        self.x, self.y, self.width, self.height = (int(v) for v in fields[4:8])
        self.caption = fields[8] if len(fields) > 8 else ""

    def __repr__(self):
        return f"<{self.cls} 0x{self.hwnd:x} {self.caption!r} {self.width}x{self.height}+{self.x}+{self.y}>"


class Control:
    def __init__(self, fields):
        self.hwnd = int(fields[0], 16)
        self.id = int(fields[1])
        self.cls = fields[2]
        self.style = int(fields[3], 16)
        self.x, self.y, self.width, self.height = (int(v) for v in fields[4:8])
        self.text = fields[8] if len(fields) > 8 else ""

    def centre(self):
        return self.x + self.width // 2, self.y + self.height // 2


class MenuEntry:
    def __init__(self, fields):
        self.index = int(fields[0])
        self.id = int(fields[1])
        self.separator = fields[2] == "1"
        self.disabled = fields[3] == "1"
        self.shown = fields[4] == "1"
        self.left, self.top, self.right, self.bottom = (int(v) for v in fields[5:9])
        self.text = fields[9] if len(fields) > 9 else ""


def probe(*args):
    """The probe's answer lines, split into fields (the last may hold tabs)."""
    done = wine([os.environ["PELORA_PROBE_EXE"], *args], timeout=30)
    if done.returncode != 0:
        raise RuntimeError(f"pelora_probe {' '.join(args)}: status {done.returncode}: "
                           f"{done.stderr.decode(errors='replace').strip()}")
    lines = done.stdout.decode("utf-8", errors="replace").replace("\r", "").splitlines()
    width = {"windows": 9, "children": 9, "menu": 10, "fonts": 2}.get(args[0], 1)
    return [line.split("\t", width - 1) for line in lines if line]


def windows():
    return [Window(f) for f in probe("windows")]


def crash_windows():
    return [w for w in windows() if any(c in w.caption for c in CRASH_CAPTIONS)]


class Display:
    """The X tools on the session's display."""

    def run(self, args, check=True):
        done = subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(args)}: status {done.returncode}: "
                               f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode("utf-8", errors="replace")

    def screenshot(self):
        blob = subprocess.run(["import", "-display", os.environ["DISPLAY"], "-window", "root", "-depth", "8",
                               "ppm:-"], stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                              check=True).stdout
        return Image.from_ppm(blob)

    def key(self, *keys):
        self.run(["xdotool", "key", "--delay", "40", *keys])

    def click(self, x, y, button=1):
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def focused_name(self):
        return self.run(["xdotool", "getwindowfocus", "getwindowname"], check=False).strip()


class ProgramEnded(AssertionError):
    pass


class WineProgram:
    """One run of a Windows program of the build with its first dialog found."""

    def __init__(self, exe=None, caption=RENDER_DIALOG.caption, env=None, stderr=subprocess.DEVNULL):
        self.display = Display()
        # Windows already shown belong to another run, such as one that a
        # failed test left behind.
        self.others = {w.hwnd for w in windows()}
        self.proc = spawn([wine_session.WINE, exe or os.environ["PELORA_EXE"]], stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=stderr,
                          env=env if env is not None else os.environ)
        try:
            self.window = self.wait_window(caption)
            self.park_pointer()
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()

    def close(self):
        if self.proc.poll() is None:
            stop_process(self.proc)

    def alive(self):
        return self.proc.poll() is None

    def check_alive(self):
        if not self.alive():
            raise ProgramEnded(f"the program ended with status {self.proc.returncode}")

    def wait_exit(self, timeout):
        """The exit status, or None while the process still runs after timeout seconds."""
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None

    def find(self, caption):
        return [w for w in windows()
                if w.caption == caption and w.cls == DIALOG_CLASS and w.hwnd not in self.others]

    def wait_window(self, caption, timeout=START_TIMEOUT):
        def found():
            self.check_alive()
            named = self.find(caption)
            return named[0] if named else None

        window = wait_until(found, timeout, 0.1)
        if not window:
            raise AssertionError(f"no window captioned {caption!r} in {timeout:.0f} s; shown: {windows()}")
        return window

    def wait_gone(self, window, timeout=10.0):
        if not wait_until(lambda: all(w.hwnd != window.hwnd for w in windows()), timeout, 0.1):
            raise AssertionError(f"{window} still shown after {timeout:.0f} s")

    def wait_focus(self, caption=RENDER_DIALOG.caption, timeout=START_TIMEOUT):
        if not wait_until(lambda: self.display.focused_name() == caption, timeout, 0.1):
            raise AssertionError(f"the window {caption!r} did not get the keyboard focus")

    def refresh(self, window=None):
        """The window as Windows reports it now (the main one by default)."""
        hwnd = (window or self.window).hwnd
        for w in windows():
            if w.hwnd == hwnd:
                if hwnd == self.window.hwnd:
                    self.window = w
                return w
        raise AssertionError(f"window 0x{hwnd:x} is gone")

    def controls(self, window=None):
        return [Control(f) for f in probe("children", hex((window or self.window).hwnd))]

    def button(self, control_id):
        """The main window's button with that id."""
        for control in self.controls():
            if control.cls.lower() == "button" and control.id == control_id:
                return control
        raise AssertionError(f"no button with id {control_id}")

    def system_menu(self):
        return [MenuEntry(f) for f in probe("menu", hex(self.window.hwnd))]

    def fonts(self):
        """The main window's controls' font heights (lfHeight), in order."""
        return [int(f[1]) for f in probe("fonts", hex(self.window.hwnd))]

    def dpi_changed(self, old, new):
        """Sends the main window WM_DPICHANGED from inside its process, as a
        move from a monitor at old dpi to one at new would."""
        probe("dpichanged", hex(self.window.hwnd), str(new), str(old))

    def x_window(self):
        out = self.display.run(["xdotool", "search", "--onlyvisible", "--name", f"^{RENDER_DIALOG.caption}$"])
        return int(out.split()[0])

    def resize(self, width, height):
        """Sizes the client area through the X server, as a window manager
        would, and waits until Windows reports that size."""
        self.display.run(["xdotool", "windowsize", str(self.x_window()), str(width), str(height)])
        if not wait_until(lambda: (self.refresh().width, self.refresh().height) == (width, height),
                          SETTLE_TIMEOUT, 0.1):
            raise AssertionError(f"the client area stays {self.window.width}x{self.window.height} "
                                 f"after a request for {width}x{height}")

    def client_shot(self, window=None):
        w = window or self.window
        return self.display.screenshot().crop(w.x, w.y, w.width, w.height)

    def settle(self, window=None):
        """Waits until the program has handled what was sent (the probe's
        WM_GETTEXT goes through its queue) and two screenshots of the client
        area agree; returns the last."""
        deadline = time.monotonic() + SETTLE_TIMEOUT
        previous = None
        while True:
            self.check_alive()
            w = self.refresh(window)
            shot = self.client_shot(w)
            if previous is not None and shot.data == previous.data:
                return shot
            if time.monotonic() > deadline:
                raise AssertionError(f"the client area is still changing after {SETTLE_TIMEOUT:.0f} s")
            previous = shot
            time.sleep(0.1)

    def wait_picture(self, check, timeout=SETTLE_TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            self.check_alive()
            problem = check(self.client_shot())
            if problem is None or time.monotonic() > deadline:
                return problem
            time.sleep(0.1)

    def park_pointer(self):
        """The pointer on the dialog's background below the buttons, where no
        control shows a hover state whatever the test before left it on."""
        w = self.window
        self.display.run(["xdotool", "mousemove", str(w.x + 5), str(w.y + w.height - 5)])

    def click_client(self, x, y, window=None):
        w = window or self.window
        self.display.click(w.x + x, w.y + y)

    def click_control(self, control, window=None):
        self.click_client(*control.centre(), window=window)


def frame_buffer_picture(rendered):
    """The 512 x 512 picture the Windows build's frame buffer holds at start
    (the test pattern) or after a render, as pelora-render.exe writes it."""
    import tempfile
    with tempfile.TemporaryDirectory(prefix="pelora-wine-") as tmp:
        path = os.path.join(tmp, "picture.ppm")
        args = [os.environ["PELORA_RENDER_EXE"]] + ([] if rendered else ["--test-pattern"])
        done = wine(args + [path], timeout=60)
        if done.returncode != 0:
            raise RuntimeError(f"pelora-render.exe: status {done.returncode}")
        return Image.load_ppm(path)


def set_dpi(dpi):
    """The prefix's LogPixels, for the programs started from now on."""
    done = wine(["reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                 "/d", str(dpi), "/f"])
    if done.returncode != 0:
        raise RuntimeError(f"reg add LogPixels {dpi}: status {done.returncode}")
