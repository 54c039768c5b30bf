"""The base of the end-to-end test cases: the expected pictures, written by
pelora-render, and the program started in a session of its own."""

import contextlib
import os
import subprocess
import tempfile
import unittest

from image import IMAGE_LEFT, IMAGE_TOP, Image, difference, image_side, off_colour, scaled_view
from pelora_app import PeloraApp, find_buttons
from x_session import XSession

# A client area in which the frame buffer is shown one to one.
ONE_TO_ONE = (642, 532)

# Where the main window is put, its frame on the screen whatever its size.
WINDOW_POS = (40, 60)


def render_tool_picture(*args):
    """The picture that pelora-render writes with these options."""
    with tempfile.TemporaryDirectory(prefix="pelora-e2e-") as tmp:
        path = os.path.join(tmp, "picture.ppm")
        subprocess.run([os.environ["PELORA_RENDER_EXE"], *args, path], check=True,
                       stdin=subprocess.DEVNULL, timeout=60)
        return Image.load_ppm(path)


class ProgramCase(unittest.TestCase):
    maxDiff = None

    @classmethod
    def setUpClass(cls):
        cls.test_pattern = render_tool_picture("--test-pattern")
        cls.rendered = render_tool_picture()

    @contextlib.contextmanager
    def program(self, size=ONE_TO_ONE):
        """The program in a new session, its client area sized (when size is
        given) and the picture settled; everything is stopped afterwards."""
        with XSession() as session:
            app = PeloraApp(session)
            app.move(*WINDOW_POS)
            if size:
                app.resize(*size)
            yield app

    def background(self, shot):
        """The dialog's background colour: the bottom-left corner, below the buttons."""
        return shot.pixel(5, shot.height - 5)

    def buttons(self, app):
        """The three buttons' rectangles in the client area, top to bottom."""
        shot = app.settle()
        rects = find_buttons(shot, self.background(shot))
        self.assertEqual(len(rects), 3, f"controls in the button column: {rects}")
        return rects

    def picture_problem(self, shot, source, background):
        """None when the client area shows source as the display does, the
        rest right of the buttons' column plain background; else what is wrong."""
        side = image_side(shot.width, shot.height)
        problem = difference(shot.crop(IMAGE_LEFT, IMAGE_TOP, side, side), scaled_view(source, side),
                             f"the {side}x{side} square at ({IMAGE_LEFT}, {IMAGE_TOP})")
        if problem:
            return problem
        right = IMAGE_LEFT + side
        bottom = IMAGE_TOP + side
        outside = [(IMAGE_LEFT, 0, shot.width - IMAGE_LEFT, IMAGE_TOP),
                   (right, IMAGE_TOP, shot.width - right, side),
                   (IMAGE_LEFT, bottom, shot.width - IMAGE_LEFT, shot.height - bottom)]
        drawn = off_colour(shot, background, outside)
        if drawn:
            count, (x, y, colour) = drawn
            return (f"{count} pixels outside the square are not the background {background}; "
                    f"first at ({x}, {y}): {colour}")
        return None

    def assert_shows(self, app, source, background, what):
        """The client area comes to show source (within a bounded wait)."""
        problem = app.wait_picture(lambda shot: self.picture_problem(shot, source, background))
        if problem:
            client = app.geometry()[2:]
            self.fail(f"{what}, client area {client[0]}x{client[1]}: {problem}")
