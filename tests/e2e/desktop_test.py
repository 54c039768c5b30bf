"""What an X11 shell matches between the running window and its desktop
entry: the entry's StartupWMClass is the window's WM_CLASS class, so a dock
groups the window with its launcher; and the window's _NET_WM_ICON offers
the icon at the sizes a task switcher picks from, 16 to 256 pixels, made
from the program's own pixels: no image plugin of Qt's is loaded for them;
the About box, the main window's own, shows the same icon."""

import os
import re
import unittest

from install_test import desktop_entry
from pelora_app import PeloraApp
from pelora_facts import ABOUT_BOX
from x_session import START_TIMEOUT, XSession, wait_until

ICON_SIDES = [16, 32, 40, 48, 64, 128, 256]


def icon_sides(cardinals):
    """The (width, height) of each picture in a _NET_WM_ICON value: width,
    height, then width x height ARGB pixels, picture after picture."""
    sides = []
    i = 0
    while i + 2 <= len(cardinals):
        w, h = cardinals[i], cardinals[i + 1]
        sides.append((w, h))
        i += 2 + w * h
    if i != len(cardinals):
        raise AssertionError(f"_NET_WM_ICON holds {len(cardinals)} values, its pictures {sides} take {i}")
    return sides


class DesktopEntryTest(unittest.TestCase):
    def test_entry_and_icon_match_the_running_window(self):
        entry = desktop_entry(os.environ["PELORA_DESKTOP_ENTRY"])
        with XSession() as session:
            app = PeloraApp(session)
            wm_class = re.findall(r'"([^"]*)"', app.prop(app.window, "WM_CLASS"))
            self.assertEqual(len(wm_class), 2, f"WM_CLASS is {wm_class}")
            self.assertEqual(entry.get("StartupWMClass"), wm_class[1],
                             "the entry's StartupWMClass is the window's class")

            # xprop reads 250,000 bytes of a property unless told more. The
            # icon follows the window's first frame.
            def icon_of(window):
                out = session.run(["xprop", "-len", "4000000", "-id", str(window), "-notype", "32c",
                                   "_NET_WM_ICON"])
                return out if "=" in out else None

            out = wait_until(lambda: icon_of(app.window), START_TIMEOUT) or ""
            _, equals, values = out.partition("=")
            self.assertTrue(equals, f"the window has no _NET_WM_ICON: {out[:200]!r}")
            sides = icon_sides([int(v) for v in values.split(",")])
            self.assertEqual(sorted(sides), [(s, s) for s in ICON_SIDES])
            with open(f"/proc/{app.pid}/maps") as f:
                plugins = sorted({line.split()[-1] for line in f if "/imageformats/" in line})
            self.assertEqual(plugins, [], "image plugins loaded for the icons")

            # A window of the program's own shows its owner's icon: the About box.
            session.key("shift+F10")
            app.wait_popup()
            session.key("a")
            about = app.wait_window(ABOUT_BOX.caption)
            about_icon = wait_until(lambda: icon_of(about), START_TIMEOUT) or ""
            self.assertEqual(about_icon.partition("=")[2], values, "the About box's icon is not the main window's")
            session.key("Return")
            app.wait_gone(about)
            session.key("Escape")
            self.assertEqual(app.wait_exit(5.0), 0)


if __name__ == "__main__":
    unittest.main()
