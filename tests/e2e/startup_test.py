"""Start-up errors on the Wayland side and of Qt's platform plugins: each
says in one line what is missing (a plugin, a compositor, an X server) and
the program ends with status 1. The X11-only cases are exit_test's
NoDisplayTest."""

import os
import tempfile
import unittest

from exit_test import free_display_number, run_without_display
from pelora_app import program_path
from qt_plugins import program_without, without_wayland, without_xcb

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


if __name__ == "__main__":
    unittest.main()
