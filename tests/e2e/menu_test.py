"""The window menu (right click on the dialog background, or Shift+F10) and
the About box it opens."""

import time
import unittest

from pelora_facts import ABOUT_BOX, IDC_RENDER
from program_case import ProgramCase
from x_session import WAIT_SCALE


class MenuTest(ProgramCase):
    # The dialog background below the buttons, in client coordinates.
    def background_spot(self, app):
        _, _, _, height = app.geometry()
        return 60, height - 30

    def open_menu(self, app, how):
        if how == "right click":
            app.click_client(*self.background_spot(app), button=3)
        else:
            app.session.key("shift+F10")
        return app.wait_popup()

    def choose_about(self, app, popup, how):
        if how == "click":
            # The About item is the menu's last: click just inside its bottom.
            x, y, w, h = app.geometry(popup)
            app.session.click(x + w // 2, y + h - 8)
        else:
            app.session.key(*how.split())

    # (how the menu is opened, how the About item is chosen)
    ABOUT_WAYS = [
        ("right click", "a"),
        ("right click", "click"),
        ("Shift+F10", "a"),
        ("Shift+F10", "Down Return"),
    ]

    def test_about_box_each_way(self):
        for opening, choosing in self.ABOUT_WAYS:
            with self.subTest(menu=opening, choose=choosing), self.program() as app:
                render = self.button(app, IDC_RENDER)
                spot = self.background_spot(app)
                app.session.run(["xdotool", "mousemove", *map(str, app.to_screen(*spot))])
                before = app.settle()

                popup = self.open_menu(app, opening)
                self.choose_about(app, popup, choosing)
                about = app.wait_window(ABOUT_BOX.caption)
                app.wait_gone(popup)
                owner = app.prop(about, "WM_TRANSIENT_FOR")
                self.assertTrue(owner.endswith(hex(app.window)),
                                f"the About box is transient for {owner!r}, not the main window")
                self.assertIn("_NET_WM_STATE_MODAL", app.prop(about, "_NET_WM_STATE"))

                # Modal: a click on "Render" behind it does nothing, and the
                # keyboard stays with the About box.
                ax, ay, aw, ah = app.frame_geometry(about)
                rx, ry = app.to_screen(render[0] + render[2] // 2, render[1] + render[3] // 2)
                self.assertFalse(ax <= rx < ax + aw and ay <= ry < ay + ah,
                                 "the About box covers the Render button")
                app.session.click(rx, ry)
                app.session.run(["xdotool", "mousemove", *map(str, app.to_screen(*spot))])
                app.ping()
                self.assertEqual(app.session.focused_window(), about, "the About box lost the focus")

                app.session.key("Return")  # its default button, "OK"
                app.wait_gone(about)
                problem = app.wait_picture(lambda shot: None if shot.data == before.data else "changed")
                self.assertIsNone(problem, "the main window differs from before the About box")

                # The focus is back on "OK": Enter ends the program.
                app.session.key("Return")
                self.assertEqual(app.wait_exit(5.0 * WAIT_SCALE), 0)

    # (how the menu is opened, how its Close item is chosen): by its access
    # key, and by going down past the About item, which wraps round to Close
    # when the two are the menu's only items.
    CLOSE_WAYS = [
        ("right click", "c"),
        ("Shift+F10", "Down Down Return"),
    ]

    def test_close_item_and_escape(self):
        for opening, choosing in self.CLOSE_WAYS:
            with self.subTest(menu=opening, choose=choosing), self.program() as app:
                self.open_menu(app, opening)
                start = time.monotonic()
                app.session.key(*choosing.split())
                status = app.wait_exit(max(start + 1.0 * WAIT_SCALE - time.monotonic(), 0.0))
                self.assertEqual(status, 0, "the Close item did not end the program at once")

        with self.subTest(key="Escape: closes the menu only"), self.program() as app:
            app.session.run(["xdotool", "mousemove", *map(str, app.to_screen(*self.background_spot(app)))])
            before = app.settle()
            # Twice: the second right click, in the same place at once, comes
            # soon enough after the first to make a double click.
            for _ in range(2):
                popup = self.open_menu(app, "right click")
                app.session.key("Escape")
                app.wait_gone(popup)
            after = app.settle()
            self.assertEqual(app.windows(), [app.window])
            self.assertTrue(after.data == before.data, "the main window differs from before the menu")


if __name__ == "__main__":
    unittest.main()
