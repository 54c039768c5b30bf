"""pelora.exe's window under Wine: its kind and size, the buttons' column,
the frame buffer drawn pixel for pixel into the largest square that fits,
"Render" by keyboard and mouse, and what a shrink leaves."""

import unittest

from display import ONE_TO_ONE, client_size, dialog_client, image_area, picture_problem
from display_cases import SIZES, WAYS
from pelora_facts import IDC_RENDER, IMAGE_SIZE, MARGIN_LEFT, RENDER_DIALOG
from wine_program import WineProgram, frame_buffer_picture

# No room right of the buttons: every later size exposes all of the image
# area, and the system repaints it.
NO_IMAGE_AREA = (MARGIN_LEFT, client_size(1)[1])


class Case(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.test_pattern = frame_buffer_picture(rendered=False)
        cls.rendered = frame_buffer_picture(rendered=True)

    def program(self):
        app = WineProgram()
        self.addCleanup(app.close)
        app.wait_focus()
        return app

    def assert_shows(self, app, source, what, outside=True):
        problem = app.wait_picture(lambda shot: picture_problem(shot, source, outside=outside))
        if problem:
            self.fail(f"{what}, client area {app.window.width}x{app.window.height}: {problem}")


class WindowTest(Case):
    def test_window_and_buttons(self):
        app = self.program()
        self.assertEqual(app.window.caption, RENDER_DIALOG.caption)
        self.assertEqual((app.window.width, app.window.height), dialog_client(RENDER_DIALOG))
        buttons = [c for c in app.controls() if c.cls.lower() == "button"]
        self.assertEqual([b.text for b in buttons], [b.text for b in RENDER_DIALOG.buttons()])
        for above, below in zip(buttons, buttons[1:]):
            self.assertLessEqual(above.y + above.height, below.y, "the buttons are not in a column")
        for b in buttons:
            self.assertLess(b.x + b.width, MARGIN_LEFT, f"{b.text} reaches the picture")
        self.assert_shows(app, self.test_pattern, "at start")


class PictureTest(Case):
    def test_square_at_sizes(self):
        # Each size is reached by growing from one with no room for the
        # image, so that the system repaints all of it.
        app = self.program()
        for picture, source in (("test pattern", self.test_pattern), ("rendered", self.rendered)):
            if source is self.rendered:
                app.resize(*ONE_TO_ONE)
                app.click_control(app.button(IDC_RENDER))
            for name, size in SIZES:
                with self.subTest(picture=picture, size=name):
                    app.resize(*NO_IMAGE_AREA)
                    app.resize(*size)
                    self.assert_shows(app, source, f"{picture}, {name}")

    def test_a_shrink_leaves_what_the_larger_square_drew(self):
        # No paint message comes after a shrink: beside the smaller square
        # the larger one's pixels stay, and "Render" draws only the square.
        app = self.program()
        app.resize(1000, 800)
        self.assert_shows(app, self.test_pattern, "enlarged")
        app.resize(650, 400)
        app.click_control(app.button(IDC_RENDER))
        self.assert_shows(app, self.rendered, "after the shrink", outside=False)
        shot = app.settle()
        left, top, big = image_area(1000, 800)
        x, y = 600, 100
        expected = self.test_pattern.pixel((x - left) * IMAGE_SIZE // big, (y - top) * IMAGE_SIZE // big)
        self.assertEqual(shot.pixel(x, y), expected, "the larger square's pixel beside the new one")


class RenderTest(Case):
    def test_each_way_renders_once(self):
        for name, first, again in WAYS:
            with self.subTest(way=name):
                app = self.program()
                app.resize(*ONE_TO_ONE)

                def press(keys):
                    if keys:
                        app.display.key(*keys)
                    else:
                        app.click_control(app.button(IDC_RENDER))

                self.assert_shows(app, self.test_pattern, "at start")
                press(first)
                self.assert_shows(app, self.rendered, f"after {name}")
                before = app.settle()
                press(again)
                after = app.settle()
                self.assertTrue(after.data == before.data, f"a second press ({name}) changed the window")
                app.close()


if __name__ == "__main__":
    unittest.main()
