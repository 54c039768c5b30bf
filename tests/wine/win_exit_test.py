"""How pelora.exe ends under Wine: each way of closing the dialog ends the
process at once with status 0 and no crash dialog."""

import time
import unittest

from pelora_facts import IDCANCEL, IDOK, RENDER_DIALOG
from wine_program import WineProgram, crash_windows

OK, CANCEL = (RENDER_DIALOG.control(i).text for i in (IDOK, IDCANCEL))
# Tabs from the first tab stop, where the focus starts, to "ｷｬﾝｾﾙ".
TABS_TO_CANCEL = [c.id for c in RENDER_DIALOG.controls if c.tab_stop].index(IDCANCEL)

# The bound for "at once", as on Linux.
END_WITHIN = 1.0


def click_close_box(app):
    """A click on the window manager's close box: the right end of the
    frame's title bar, whose size the manager states in _NET_FRAME_EXTENTS."""
    xwin = app.x_window()
    extents = app.display.run(["xprop", "-id", str(xwin), "_NET_FRAME_EXTENTS"]).split("=")[-1]
    left, right, top, _bottom = (int(v) for v in extents.split(","))
    w = app.refresh()
    app.display.click(w.x + w.width + right - top // 2 - 2, w.y - top // 2 - 1)


class EndingTest(unittest.TestCase):
    WAYS = [
        ("Enter at start", lambda app: app.display.key("Return")),
        ("Esc", lambda app: app.display.key("Escape")),
        (f"click {OK}", lambda app: app.click_control(app.button(IDOK))),
        (f"click {CANCEL}", lambda app: app.click_control(app.button(IDCANCEL))),
        (f"Tab to {CANCEL}, Space", lambda app: app.display.key(*["Tab"] * TABS_TO_CANCEL, "space")),
        ("Alt+F4 through the window manager", lambda app: app.display.key("alt+F4")),
        ("the close box", click_close_box),
    ]

    def test_each_way_ends_at_once(self):
        for name, end in self.WAYS:
            with self.subTest(way=name), WineProgram() as app:
                app.wait_focus()
                app.settle()
                start = time.monotonic()
                end(app)
                status = app.wait_exit(max(start + END_WITHIN - time.monotonic(), 0.0))
                self.assertIsNotNone(status, f"{name}: the program still runs {END_WITHIN:.0f} s later")
                self.assertEqual(status, 0, f"{name}: exit status")
                self.assertEqual(crash_windows(), [], f"{name}: a crash dialog")


if __name__ == "__main__":
    unittest.main()
