"""The system menu of pelora.exe under Wine, and the About box it opens.
Wine's menu carries items of its own (one of them "About Wine", with the
same access key), so the About item is found by its text. The menu opens
each way the other systems open the window menu too: a right click in the
client area (on the background or on a button), Shift+F10 and the Menu
key, besides Alt+Space."""

import os
import re
import subprocess
import unittest

from image import difference
from pelora_facts import ABOUT_BOX, IDM_ABOUTBOX, IDOK, IDS_ABOUTBOX, STRINGS
from wine_program import SS_ICON, SS_TYPEMASK, WineProgram
from x_session import wait_until

SC_CLOSE = 0xF060

# The ways the system menu opens: the keys xdotool presses, or a mouse way.
OPENINGS = {"Alt+Space": "alt+space", "Shift+F10": "shift+F10", "Menu key": "Menu",
            "right click": None, "right click on a button": None}
# The About box's first text, the version line.
ABOUT_VERSION_LINE = next(c.text for c in ABOUT_BOX.controls if c.kind == "text")


# What openbox's own configuration binds to Alt+Space: its window menu.
WM_ALT_SPACE = '<keybind key="A-space"><action name="ShowMenu"><menu>client-menu</menu></action></keybind>'


def x_tool(*args):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, timeout=30, check=True,
                          text=True).stdout


def session_openbox_rc():
    """The configuration file of the openbox that manages this display."""
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                args = f.read().decode(errors="replace").split("\0")
            with open(f"/proc/{pid}/environ", "rb") as f:
                env = f.read().decode(errors="replace").split("\0")
        except OSError:
            continue
        if os.path.basename(args[0]) == "openbox" and "--config-file" in args \
                and f"DISPLAY={os.environ['DISPLAY']}" in env:
            return args[args.index("--config-file") + 1]
    raise AssertionError("no openbox on this display")


def window_manager_windows():
    """The viewable top-level windows openbox itself made (its menus among
    them): those whose X ids share openbox's client base."""
    check = int(re.search(r"0x[0-9a-f]+", x_tool("xprop", "-root", "_NET_SUPPORTING_WM_CHECK")).group(0), 16)
    found = set()
    for match in re.finditer(r"^\s+(0x[0-9a-f]+) .* (\d+)x(\d+)\+", x_tool("xwininfo", "-root", "-children"), re.M):
        wid, width, height = int(match.group(1), 16), int(match.group(2)), int(match.group(3))
        if wid & ~0x1FFFFF == check & ~0x1FFFFF and width > 1 and height > 1 \
                and "IsViewable" in x_tool("xwininfo", "-id", hex(wid)):
            found.add(wid)
    return found


class MenuTest(unittest.TestCase):
    def open_menu(self, app, way="Alt+Space"):
        """Opens the system menu one of the ways (OPENINGS); the entries
        once the menu is on the screen, and the point a mouse opened it at."""
        w = app.window
        at = None
        if way == "right click":
            at = (w.x + 5, w.y + w.height - 5)  # the background below the buttons
        elif way == "right click on a button":
            at = tuple(a + b for a, b in zip((w.x, w.y), app.button(IDOK).centre()))
        if at:
            app.display.click(*at, button=3)
        else:
            app.display.key(OPENINGS[way])
        entries = wait_until(lambda: [e for e in app.system_menu() if e.shown] and app.system_menu(), 10.0, 0.2)
        self.assertTrue(entries, f"the system menu did not open by {way}")
        shown = [e for e in entries if e.shown]
        left, top = min(e.left for e in shown), min(e.top for e in shown)
        if at:
            # At the pointer: the menu's corner near it (the system may
            # move it to keep it on the screen, never far).
            self.assertLessEqual(abs(left - at[0]) + abs(top - at[1]), 16, f"menu at ({left}, {top}), pointer {at}")
        else:
            # At the client area, whose corner is the window's origin.
            self.assertTrue(w.x <= left < w.x + w.width and w.y <= top < w.y + w.height,
                            f"menu at ({left}, {top}), window {w}")
        return entries

    def about_item(self, entries):
        found = [e for e in entries if e.text == STRINGS[IDS_ABOUTBOX]]
        self.assertEqual(len(found), 1, f"the About item among {[e.text for e in entries]}")
        return found[0]

    def test_menu_holds_the_systems_items_then_separator_and_about(self):
        app = WineProgram()
        self.addCleanup(app.close)
        app.wait_focus()
        entries = self.open_menu(app)
        about = self.about_item(entries)
        self.assertIs(about, entries[-1], "the About item is not the last")
        self.assertEqual(about.id, IDM_ABOUTBOX)
        self.assertTrue(entries[-2].separator, "no separator before the About item")
        self.assertIn(SC_CLOSE, [e.id for e in entries[:-2]], "the system's Close is missing")
        app.display.key("Escape")

    # How the About item is chosen in the open menu: a click on it, or Up
    # from the first item, which wraps round to the last.
    WAYS = [("click", None), ("Up, Enter", ["Up", "Return"])]

    def test_about_box_each_way(self):
        ways = [(opening, name, keys) for opening in OPENINGS for name, keys in self.WAYS
                if opening == "Alt+Space" or name == "click"]
        ways += [(opening, "Up, Enter", ["Up", "Return"]) for opening in ("right click", "Shift+F10")]
        for opening, name, keys in ways:
            with self.subTest(opening=opening, way=name), WineProgram() as app:
                app.wait_focus()
                app.park_pointer()
                before = app.settle()
                about_item = self.about_item(self.open_menu(app, opening))
                if keys:
                    app.display.key(*keys)
                else:
                    app.display.click((about_item.left + about_item.right) // 2,
                                      (about_item.top + about_item.bottom) // 2)
                    app.park_pointer()
                about = app.wait_window(ABOUT_BOX.caption)
                self.assertEqual(about.owner, app.window.hwnd, "the About box is not owned by the main window")
                self.assertFalse(app.refresh().enabled, "the main window takes input under the About box")

                controls = app.controls(about)
                icons = [c for c in controls if c.cls.lower() == "static" and c.style & SS_TYPEMASK == SS_ICON]
                self.assertEqual(len(icons), 1, "the icon")
                texts = [c.text for c in controls if c.cls.lower() == "static" and c not in icons]
                self.assertIn(ABOUT_VERSION_LINE, texts)
                self.assertEqual([c.text for c in controls if c.cls.lower() == "button"],
                                 [ABOUT_BOX.control(IDOK).text])

                app.wait_focus(ABOUT_BOX.caption)
                app.display.key("Return")  # its default button, "OK"
                app.wait_gone(about)
                self.assertTrue(app.refresh().enabled)
                problem = app.wait_picture(lambda shot: difference(shot, before, "the client area"))
                self.assertIsNone(problem, "the main window differs from before the About box")

                # The focus is back on "OK": Enter ends the program.
                app.wait_focus()
                app.display.key("Return")
                self.assertEqual(app.wait_exit(5.0), 0)

    def test_about_box_when_the_window_manager_takes_alt_space(self):
        """With openbox's own Alt+Space binding (its stock one), Alt+Space
        opens openbox's menu and not the program's; a right click and
        Shift+F10 still reach the About box."""
        rc = session_openbox_rc()
        with open(rc, encoding="utf-8") as f:
            config = f.read()

        def restore():
            with open(rc, "w", encoding="utf-8") as f:
                f.write(config)
            x_tool("openbox", "--reconfigure")
        self.addCleanup(restore)
        with open(rc, "w", encoding="utf-8") as f:
            f.write(config.replace("<keyboard>", "<keyboard>" + WM_ALT_SPACE))
        x_tool("openbox", "--reconfigure")

        for opening in ("right click", "Shift+F10"):
            with self.subTest(opening=opening), WineProgram() as app:
                app.wait_focus()
                app.park_pointer()
                before = window_manager_windows()
                app.display.key("alt+space")
                menu = wait_until(lambda: window_manager_windows() - before, 10.0, 0.1)
                self.assertTrue(menu, "Alt+Space did not reach the window manager")
                self.assertFalse([e for e in app.system_menu() if e.shown], "Alt+Space opened the program's menu")
                app.display.key("Escape")
                self.assertTrue(wait_until(lambda: not window_manager_windows() - before, 10.0, 0.1),
                                "the window manager's menu stays open")
                app.wait_focus()
                self.about_item(self.open_menu(app, opening))
                app.display.key("Up", "Return")
                about = app.wait_window(ABOUT_BOX.caption)
                self.assertEqual(about.owner, app.window.hwnd)
                app.wait_focus(ABOUT_BOX.caption)
                app.display.key("Return")
                app.wait_gone(about)
                app.wait_focus()
                app.display.key("Return")
                self.assertEqual(app.wait_exit(5.0), 0)


if __name__ == "__main__":
    unittest.main()
