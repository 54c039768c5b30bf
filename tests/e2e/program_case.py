"""The base of the end-to-end test cases: the expected pictures, written by
pelora-render, and the program started in a session of its own."""

import contextlib
import os
import subprocess
import tempfile
import unittest

from display import ONE_TO_ONE, picture_problem
from image import Image
from pelora_app import BUTTON_COLUMN, PeloraApp, button_rect, find_buttons
from x_session import XSession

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
        """The buttons' rectangles in the client area, top to bottom."""
        shot = app.settle()
        rects = find_buttons(shot, self.background(shot))
        self.assertEqual(len(rects), len(BUTTON_COLUMN), f"controls in the button column: {rects}")
        return rects

    def button(self, app, control_id):
        """The rectangle of the button with that id in the client area."""
        return button_rect(self.buttons(app), control_id)

    def assert_shows(self, app, source, background, what):
        """The client area comes to show source (within a bounded wait)."""
        problem = app.wait_picture(lambda shot: picture_problem(shot, source, background))
        if problem:
            client = app.geometry()[2:]
            self.fail(f"{what}, client area {client[0]}x{client[1]}: {problem}")
