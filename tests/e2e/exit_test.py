"""How the program ends: each way of closing the dialog ends the process
with status 0; without a display it names the cause in one line and
fails."""

import os
import subprocess
import tempfile
import unittest

from pelora_app import button_rect, program_path
from pelora_facts import IDCANCEL, IDOK, RENDER_DIALOG
from program_case import ProgramCase
from x_session import START_TIMEOUT, caller_env

OK, CANCEL = (RENDER_DIALOG.control(i).text for i in (IDOK, IDCANCEL))
# Tabs from the first tab stop, where the focus starts, to "ｷｬﾝｾﾙ".
TABS_TO_CANCEL = [c.id for c in RENDER_DIALOG.controls if c.tab_stop].index(IDCANCEL)


def net_wm_close(app, _buttons):
    app.session.run([os.environ["PELORA_NET_WM"], "close", str(app.window)])


class EndingTest(ProgramCase):
    # name, and what is done; each with the program as it starts.
    WAYS = [
        ("Enter at start", lambda app, _: app.session.key("Return")),
        ("Esc", lambda app, _: app.session.key("Escape")),
        (f"click {OK}", lambda app, buttons: app.click_rect(button_rect(buttons, IDOK))),
        (f"click {CANCEL}", lambda app, buttons: app.click_rect(button_rect(buttons, IDCANCEL))),
        (f"Tab to {CANCEL}, Space", lambda app, _: app.session.key(*["Tab"] * TABS_TO_CANCEL, "space")),
        ("Alt+F4 through the window manager", lambda app, _: app.session.key("alt+F4")),
        ("_NET_CLOSE_WINDOW to the window manager", net_wm_close),
    ]

    def test_each_way_ends_the_program(self):
        # The process itself ends, with status 0: no window left behind, no
        # confirmation asked. How soon is not asserted; a program that does
        # not end at all is stopped after the harness's start time-out.
        for name, end in self.WAYS:
            with self.subTest(way=name), self.program() as app:
                buttons = self.buttons(app)
                end(app, buttons)
                status = app.wait_exit(START_TIMEOUT)
                self.assertIsNotNone(status, f"{name}: the program still runs {START_TIMEOUT:g} s later")
                self.assertEqual(status, 0, f"{name}: exit status; stderr: {app.stderr()!r}")


def free_display_number():
    """A display number that no X server on this machine has taken."""
    for number in range(950, 1000):
        if not (os.path.exists(f"/tmp/.X11-unix/X{number}") or os.path.exists(f"/tmp/.X{number}-lock")):
            return number
    raise RuntimeError("no free display number in 950..999")


def run_without_display(program, runtime, changes=None, args=(), stdout=subprocess.PIPE):
    """Runs the program with args to its end with no display to open: none
    of this environment's X or Wayland variables, the private and empty
    runtime directory `runtime`, then `changes` (a value sets a variable,
    None removes it). Returns the finished process, its standard error and
    (unless sent elsewhere) its standard output read; fails after 30 s."""
    env = caller_env("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")
    env["XDG_RUNTIME_DIR"] = runtime
    for key, value in (changes or {}).items():
        if value is None:
            env.pop(key, None)
        else:
            env[key] = value
    try:
        return subprocess.run([program, *args], env=env, stdin=subprocess.DEVNULL, stdout=stdout,
                              stderr=subprocess.PIPE, timeout=30)
    except subprocess.TimeoutExpired:
        raise AssertionError(f"{' '.join([program, *args])} still runs after 30 s") from None


class NoDisplayTest(unittest.TestCase):
    # name, the variables set (a value) or removed (None), and the cause the
    # line names. The runtime directory is private and empty, so no Wayland
    # compositor answers there either; startup_test has the Wayland side.
    NO_SERVER = f":{free_display_number()}"
    CASES = [
        ("no display variables", {"QT_QPA_PLATFORM": None},
         "no Wayland compositor (WAYLAND_DISPLAY is not set); no X server (DISPLAY is not set)"),
        ("X11 asked for", {"QT_QPA_PLATFORM": "xcb"}, "no X server (DISPLAY is not set)"),
        ("DISPLAY names no server", {"QT_QPA_PLATFORM": "xcb", "DISPLAY": NO_SERVER},
         f"no X server answers at DISPLAY={NO_SERVER}"),
        ("no runtime directory", {"QT_QPA_PLATFORM": None, "XDG_RUNTIME_DIR": None},
         "no X server (DISPLAY is not set)"),
    ]

    def test_one_line_on_stderr_and_status_1(self):
        for name, changes, cause in self.CASES:
            with self.subTest(case=name), tempfile.TemporaryDirectory(prefix="pelora-e2e-") as runtime:
                done = run_without_display(program_path(), runtime, changes)
                err = done.stderr.decode("utf-8", errors="replace")
                self.assertEqual(done.returncode, 1, f"{name}: exit status; stderr: {err!r}")
                self.assertEqual(err, f"pelora: cannot open a window: {cause}\n", name)


if __name__ == "__main__":
    unittest.main()
