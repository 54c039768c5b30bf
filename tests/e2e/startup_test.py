"""Start-up errors on the Wayland side and of Qt's platform plugins: each
says in one line what is missing (a plugin, a compositor, an X server) and
the program ends with status 1. The X11-only cases are exit_test's
NoDisplayTest. A scale setting the dialog cannot be shown at is named in
one line too, and refused with status 1, before any window is tried."""

import os
import subprocess
import tempfile
import unittest

from display import dialog_client
from exit_test import free_display_number, run_without_display
from pelora_app import PROGRAM_ENV, PeloraApp, program_path
from pelora_facts import RENDER_DIALOG
from qt_plugins import program_without, without_wayland, without_xcb
from x_session import START_TIMEOUT, XSession

NO_SERVER = f":{free_display_number()}"
NO_SOCKET = "wayland-nonesuch"
PREFIX = "pelora: cannot open a window: "
NO_WAYLAND_PLUGIN = 'the Qt platform plugin "wayland" is not installed (Debian package qt6-wayland)'


class StartupErrorTest(unittest.TestCase):
    # name; the plugins left out (None: all there); the variables set
    # (a value) or removed (None); the cause or causes named.
    CASES = [
        ("Wayland asked for, Qt's Wayland plugin not installed", without_wayland,
         {"QT_QPA_PLATFORM": "wayland"}, NO_WAYLAND_PLUGIN),
        ("X11 asked for, Qt's X11 plugin not installed", without_xcb,
         {"QT_QPA_PLATFORM": "xcb", "DISPLAY": NO_SERVER}, 'the Qt platform plugin "xcb" is not installed'),
        ("a platform Qt has no plugin for", None,
         {"QT_QPA_PLATFORM": "nonesuch"}, 'the Qt platform plugin "nonesuch" is not installed'),
        ("Wayland asked for, no compositor at the socket named", None,
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": NO_SOCKET},
         f"no Wayland compositor answers at WAYLAND_DISPLAY={NO_SOCKET}"),
        ("Wayland asked for, no socket named", None,
         {"QT_QPA_PLATFORM": "wayland"}, "no Wayland compositor (WAYLAND_DISPLAY is not set)"),
        ("either, neither there", None,
         {"QT_QPA_PLATFORM": None, "WAYLAND_DISPLAY": NO_SOCKET, "DISPLAY": NO_SERVER},
         f"no Wayland compositor answers at WAYLAND_DISPLAY={NO_SOCKET}; no X server answers at DISPLAY={NO_SERVER}"),
        ("either, Qt's Wayland plugin not installed and no X server", without_wayland,
         {"QT_QPA_PLATFORM": None, "DISPLAY": NO_SERVER},
         f"{NO_WAYLAND_PLUGIN}; no X server answers at DISPLAY={NO_SERVER}"),
        ("X11 with an option after its name", None,
         {"QT_QPA_PLATFORM": "xcb:nograb", "DISPLAY": NO_SERVER}, f"no X server answers at DISPLAY={NO_SERVER}"),
        # libwayland says so itself on stderr, a second line, unless Wayland
        # is left untried.
        ("Wayland asked for, no runtime directory", None,
         {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": None}, "no Wayland compositor (XDG_RUNTIME_DIR is not set)"),
        ("Wayland asked for, the runtime directory not a full path", None,
         {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": "run/user"},
         "no Wayland compositor (XDG_RUNTIME_DIR=run/user is not a full path)"),
        ("Wayland then X11 asked for, no runtime directory and no X server", None,
         {"QT_QPA_PLATFORM": "wayland;xcb", "XDG_RUNTIME_DIR": None, "DISPLAY": NO_SERVER},
         f"no Wayland compositor (XDG_RUNTIME_DIR is not set); no X server answers at DISPLAY={NO_SERVER}"),
        # A value that would retitle or recolour the terminal is shown
        # escaped: not one raw ESC byte reaches stderr.
        ("a terminal's escapes in QT_QPA_PLATFORM", None,
         {"QT_QPA_PLATFORM": "nonesuch\x1b[31m\x1b]2:pwned\x07"},
         'the Qt platform plugin "nonesuch\\x1b[31m\\x1b]2" is not installed'),
        ("a terminal's escapes in DISPLAY", None,
         {"QT_QPA_PLATFORM": "xcb", "DISPLAY": f"{NO_SERVER}\x1b]0;pwned\x07"},
         f"DISPLAY={NO_SERVER}\\x1b]0;pwned\\x07 does not name an X display"),
        ("a terminal's escapes in WAYLAND_DISPLAY", None,
         {"QT_QPA_PLATFORM": "wayland", "WAYLAND_DISPLAY": "w\x1b[31m\u202e"},
         "no Wayland compositor answers at WAYLAND_DISPLAY=w\\x1b[31m\\xe2\\x80\\xae"),
        ("a terminal's escapes in XDG_RUNTIME_DIR", None,
         {"QT_QPA_PLATFORM": "wayland", "XDG_RUNTIME_DIR": "run\x1b[2J"},
         "no Wayland compositor (XDG_RUNTIME_DIR=run\\x1b[2J is not a full path)"),
    ]

    # name; the variables set; the line after "pelora: ". A setting is
    # checked before any window is tried, so a usable one reaches the usual
    # line of a session with no display.
    SCALE_RULE = "a scale factor is a number from 0.5 to 8"
    SCREENS_RULE = "each screen's scale factor is a number from 0.5 to 8"
    DPI_RULE = "a font resolution is a whole number from 48 to 768"
    NO_WINDOW = f"cannot open a window: no X server answers at DISPLAY={NO_SERVER}"
    SETTINGS = [
        ("scale factor 0 (Qt maps no window at all)", {"QT_SCALE_FACTOR": "0"},
         f"cannot use QT_SCALE_FACTOR=0: {SCALE_RULE}"),
        ("a negative scale factor", {"QT_SCALE_FACTOR": "-1"}, f"cannot use QT_SCALE_FACTOR=-1: {SCALE_RULE}"),
        ("a scale factor that is not a number (Qt drops it unsaid)", {"QT_SCALE_FACTOR": "big"},
         f"cannot use QT_SCALE_FACTOR=big: {SCALE_RULE}"),
        ("scale factor NaN", {"QT_SCALE_FACTOR": "nan"}, f"cannot use QT_SCALE_FACTOR=nan: {SCALE_RULE}"),
        ("a scale factor too small to see", {"QT_SCALE_FACTOR": "0.01"},
         f"cannot use QT_SCALE_FACTOR=0.01: {SCALE_RULE}"),
        ("a scale factor past any screen", {"QT_SCALE_FACTOR": "100"},
         f"cannot use QT_SCALE_FACTOR=100: {SCALE_RULE}"),
        ("a newline in the value stays out of the line", {"QT_SCALE_FACTOR": "1\n2"},
         f"cannot use QT_SCALE_FACTOR=1\\x0a2: {SCALE_RULE}"),
        # "\udcff" is the byte 0xff, which is not UTF-8, as the environment holds it.
        ("a terminal's escape and a byte not UTF-8 are shown escaped", {"QT_SCALE_FACTOR": "\x1b[31m1\udcff"},
         f"cannot use QT_SCALE_FACTOR=\\x1b[31m1\\xff: {SCALE_RULE}"),
        ("one screen's factor 0 among usable ones", {"QT_SCREEN_SCALE_FACTORS": "1.5;HDMI-1=0"},
         f"cannot use QT_SCREEN_SCALE_FACTORS=1.5;HDMI-1=0: {SCREENS_RULE}"),
        ("a screen's factor too small to see", {"QT_SCREEN_SCALE_FACTORS": "0.01"},
         f"cannot use QT_SCREEN_SCALE_FACTORS=0.01: {SCREENS_RULE}"),
        ("font resolution 1 (Qt leaves the window unmapped)", {"QT_FONT_DPI": "1"},
         f"cannot use QT_FONT_DPI=1: {DPI_RULE}"),
        ("a font resolution that is not a whole number", {"QT_FONT_DPI": "96.5"},
         f"cannot use QT_FONT_DPI=96.5: {DPI_RULE}"),
        ("the first of two unusable settings named", {"QT_SCALE_FACTOR": "0", "QT_FONT_DPI": "1"},
         f"cannot use QT_SCALE_FACTOR=0: {SCALE_RULE}"),
        ("usable at both ends of the range", {"QT_SCALE_FACTOR": " 0.5 ", "QT_SCREEN_SCALE_FACTORS": "HDMI-1=8;",
                                              "QT_FONT_DPI": "0x300"}, NO_WINDOW),
        ("empty settings are no settings", {"QT_SCALE_FACTOR": "", "QT_SCREEN_SCALE_FACTORS": "",
                                            "QT_FONT_DPI": ""}, NO_WINDOW),
    ]

    def test_one_line_that_names_the_cause(self):
        for name, leave_out, changes, cause in self.CASES:
            with self.subTest(case=name), tempfile.TemporaryDirectory(prefix="pelora-startup-") as tmp:
                program = program_without(tmp, leave_out, program_path()) if leave_out else program_path()
                runtime = os.path.join(tmp, "runtime")
                os.makedirs(runtime, mode=0o700)
                done = run_without_display(program, runtime, changes)  # no compositor's socket
                err = done.stderr.decode("utf-8", errors="replace")
                self.assertEqual((done.returncode, err, done.stdout), (1, PREFIX + cause + "\n", b""), name)
                self.assertNotIn(b"\x1b", done.stderr, name)

    def test_unusable_scale_setting_is_named_and_refused(self):
        for name, changes, line in self.SETTINGS:
            with self.subTest(case=name), tempfile.TemporaryDirectory(prefix="pelora-startup-") as runtime:
                done = run_without_display(program_path(), runtime,
                                           dict(changes, QT_QPA_PLATFORM="xcb", DISPLAY=NO_SERVER))
                err = done.stderr.decode("utf-8", errors="replace")
                self.assertEqual((done.returncode, err, done.stdout), (1, f"pelora: {line}\n", b""), name)


def scaled(size, factor):
    """A size in pixels at a scale factor, halves rounded up."""
    return tuple(int(v * factor + 0.5) for v in size)


class UsableScaleTest(unittest.TestCase):
    # name; the settings; the client area's size in screen pixels (None:
    # the font decides). Each end of the usable range gives a window that
    # is mapped, takes the focus and is drawn at that scale, with nothing on
    # stderr.
    CASES = [
        ("the smallest scale factor", {"QT_SCALE_FACTOR": "0.5"}, scaled(dialog_client(RENDER_DIALOG), 0.5)),
        ("the largest scale factor", {"QT_SCALE_FACTOR": "8"}, scaled(dialog_client(RENDER_DIALOG), 8)),
        ("the smallest font resolution", {"QT_FONT_DPI": "48"}, None),
        ("the largest font resolution", {"QT_FONT_DPI": "768"}, None),
    ]

    def test_each_end_of_the_range_shows_the_dialog(self):
        for name, settings, size in self.CASES:
            with self.subTest(case=name), XSession() as session:
                app = PeloraApp(session, env=settings)  # fails unless the window shows and takes the focus
                client = app.geometry()[2:]
                if size:
                    self.assertEqual(client, size, name)
                self.assertGreater(min(client), 0, name)
                self.assertEqual(app.stderr(), "", name)


def set_xft_dpi(session, dpi):
    """The X server's resources as xrdb would set them: Xft.dpi alone, or
    none (dpi None)."""
    value = f"Xft.dpi:\t{dpi}\n" if dpi is not None else ""
    session.run(["xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", value])


def scale_line(settings, scale):
    """The line that refuses the scale those settings give, the scale as
    the test works it out, to five significant digits."""
    them = "it gives" if len(settings) == 1 else "they give"
    return f"pelora: cannot use {' and '.join(settings)}: the scale {scale:.5g} {them} is not from 0.5 to 8\n"


class ScreenScaleTest(unittest.TestCase):
    # Settings each usable alone whose scale together (or from the X
    # server's resources, which no environment check reads) lies outside
    # the range: name; Xft.dpi (None: not set); the variables; the scale
    # of the dialog (None: usable, the window shows).
    CASES = [
        ("Xft.dpi far past the range", 10000, {}, 10000 / 96),
        ("Xft.dpi past what any memory holds", 100000, {}, 100000 / 96),
        ("Xft.dpi too small to read", 40, {}, 40 / 96),
        ("Xft.dpi at the end of the range", 768, {}, None),
        ("a scale factor times a screen's factor",
         None, {"QT_SCALE_FACTOR": "4", "QT_SCREEN_SCALE_FACTORS": "4"}, 16),
        ("a scale factor with the largest font resolution",
         None, {"QT_SCALE_FACTOR": "8", "QT_FONT_DPI": "768"}, 64),
        ("a scale factor with Xft.dpi", 200, {"QT_SCALE_FACTOR": "8"}, 8 * 200 / 96),
        ("factors whose product is in the range", None, {"QT_SCALE_FACTOR": "2", "QT_SCREEN_SCALE_FACTORS": "4"}, None),
    ]

    def test_scale_past_the_range_from_any_setting_is_refused(self):
        with XSession() as session:
            for name, dpi, variables, scale in self.CASES:
                with self.subTest(case=name):
                    set_xft_dpi(session, dpi)
                    # The harness's own scale settings are left out: Xft.dpi
                    # counts only where QT_FONT_DPI does not override it.
                    env = {k: v for k, v in dict(session.env, **PROGRAM_ENV).items()
                           if k not in ("QT_SCALE_FACTOR", "QT_FONT_DPI", "QT_ENABLE_HIGHDPI_SCALING")}
                    env.update(variables)
                    if scale is None:
                        app = PeloraApp(session, env={k: env.get(k) for k in PROGRAM_ENV} | variables)
                        self.assertEqual(app.stderr(), "", name)
                        app.proc.kill()
                        app.proc.wait()
                        continue
                    done = subprocess.run([program_path()], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                                          timeout=START_TIMEOUT)
                    shown = [f"{k}={v}" for k, v in variables.items()] + ([f"Xft.dpi={dpi}"] if dpi else [])
                    self.assertEqual((done.returncode, done.stderr.decode(errors="replace"), done.stdout),
                                     (1, scale_line(shown, scale), b""), name)


if __name__ == "__main__":
    unittest.main()
