"""pelora.exe at the resolutions Windows users set (LogPixels 96, 120, 144,
192): the dialog grows with the system's dialog units, the margins scale
with it, and the image stays nearest-neighbour and crisp, pixel for pixel."""

import unittest

from display import FONT_BASE_UNITS, dialog_client, image_area, picture_problem
from pelora_facts import IDC_RENDER, RENDER_DIALOG
from wine_program import WineProgram, frame_buffer_picture, set_dpi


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


if __name__ == "__main__":
    unittest.main()
