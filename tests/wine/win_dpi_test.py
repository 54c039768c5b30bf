"""pelora.exe at the resolutions Windows users set (LogPixels 96, 120, 144,
192): the dialog grows with the system's dialog units, the margins scale
with it, and the image stays nearest-neighbour and crisp, pixel for pixel.
After WM_DPICHANGED, two or three in a row, the window is what a fresh
start at the last DPI makes: size, controls, fonts and picture."""

import unittest

from display import FONT_BASE_UNITS, dialog_client, image_area, picture_problem
from pelora_facts import IDC_RENDER, RENDER_DIALOG
from wine_program import SETTLE_TIMEOUT, WineProgram, frame_buffer_picture, set_dpi
from x_session import wait_until

# Moves between monitors: the DPI the program starts at, then each one it
# is told of. The last two rows end on a shrink.
DPI_CHANGES = [
    (96, [144, 192]),
    (96, [192, 120, 144]),
    (120, [192, 96, 144]),
]


class DpiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.test_pattern = frame_buffer_picture(rendered=False)
        cls.rendered = frame_buffer_picture(rendered=True)

    def tearDown(self):
        set_dpi(96)

    def test_crisp_at_each_resolution(self):
        for dpi in FONT_BASE_UNITS:
            client = dialog_client(RENDER_DIALOG, dpi)
            with self.subTest(dpi=dpi):
                set_dpi(dpi)
                app = WineProgram()
                self.addCleanup(app.close)
                app.wait_focus()
                self.assertEqual((app.window.width, app.window.height), client)
                render = app.button(IDC_RENDER)
                left, top, side = image_area(*client, dpi)
                self.assertLess(render.x + render.width, left, "the buttons reach the image")
                for name, source in (("test pattern", self.test_pattern), ("rendered", self.rendered)):
                    if source is self.rendered:
                        app.click_control(render)
                    problem = app.wait_picture(lambda shot: picture_problem(shot, source, dpi=dpi))
                    self.assertIsNone(problem, f"{name} at {dpi} dpi, square {side} at ({left}, {top})")
                app.close()

    def layout(self, app):
        """What a test can read of the window: client size, the controls'
        rectangles and their fonts."""
        app.refresh()
        controls = [(c.id, c.x, c.y, c.width, c.height) for c in app.controls()]
        return (app.window.width, app.window.height), controls, app.fonts()

    def test_each_dpi_change_gives_a_fresh_starts_layout(self):
        for start, changes in DPI_CHANGES:
            last = changes[-1]
            with self.subTest(start=start, changes=changes):
                set_dpi(last)
                with WineProgram() as fresh:
                    fresh.wait_focus()
                    want = self.layout(fresh)
                self.assertEqual(want[0], dialog_client(RENDER_DIALOG, last))

                set_dpi(start)
                app = WineProgram()
                self.addCleanup(app.close)
                app.wait_focus()
                dpi = start
                for new in changes:
                    app.dpi_changed(dpi, new)
                    dpi = new
                    client = dialog_client(RENDER_DIALOG, new)
                    sized = wait_until(lambda: (app.refresh().width, app.refresh().height) == client,
                                       SETTLE_TIMEOUT, 0.1)
                    self.assertTrue(sized, f"{app.window} after a change to {new} dpi, not {client}")
                self.assertEqual(self.layout(app), want)
                # The margins moved: the whole client area is drawn again,
                # also after a shrink, so nothing of the old square stays.
                problem = app.wait_picture(lambda shot: picture_problem(shot, self.test_pattern, dpi=last))
                self.assertIsNone(problem)
                app.close()


if __name__ == "__main__":
    unittest.main()
