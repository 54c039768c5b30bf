"""The main window and the picture in it: the window's kind, the buttons'
column, the frame buffer drawn into the largest square that fits, and
"Render" by keyboard and mouse."""

import unittest

from display import ONE_TO_ONE
from display_cases import SIZES, WAYS
from pelora_facts import IDC_RENDER, MARGIN_LEFT, RENDER_DIALOG
from program_case import ProgramCase

# Motif window manager hints (_MOTIF_WM_HINTS): flags, functions, decorations.
MWM_HINTS_FUNCTIONS_DECORATIONS = 0x1 | 0x2
MWM_FUNC_ALL, MWM_FUNC_RESIZE, MWM_FUNC_CLOSE = 0x1, 0x2, 0x20
MWM_FUNC_MINIMIZE_MAXIMIZE = 0x8 | 0x10
MWM_DECOR_ALL = 0x1
MWM_DECOR_MINIMIZE_MAXIMIZE = 0x20 | 0x40


class WindowTest(ProgramCase):
    def test_window_and_buttons(self):
        with self.program() as app:
            self.assertEqual(app.windows(), [app.window], "the program shows one window")
            self.assertEqual(app.name(app.window), RENDER_DIALOG.caption)

            # The Motif hints: what the window asks the manager to offer.
            flags, functions, decorations = (int(v, 16) for v in
                                             app.prop(app.window, "_MOTIF_WM_HINTS").split(",")[:3])
            self.assertEqual(flags & MWM_HINTS_FUNCTIONS_DECORATIONS, MWM_HINTS_FUNCTIONS_DECORATIONS)
            self.assertFalse(functions & MWM_FUNC_ALL or decorations & MWM_DECOR_ALL,
                             "all functions or decorations asked for")
            self.assertEqual(functions & (MWM_FUNC_RESIZE | MWM_FUNC_CLOSE), MWM_FUNC_RESIZE | MWM_FUNC_CLOSE,
                             "not resizable or closable")
            self.assertFalse(functions & MWM_FUNC_MINIMIZE_MAXIMIZE
                             or decorations & MWM_DECOR_MINIMIZE_MAXIMIZE,
                             f"minimise or maximise asked for: functions 0x{functions:x}, "
                             f"decorations 0x{decorations:x}")
            allowed = app.prop(app.window, "_NET_WM_ALLOWED_ACTIONS")
            self.assertIn("_NET_WM_ACTION_RESIZE", allowed, "the size hints keep the size fixed")

            rects = self.buttons(app)
            for above, below in zip(rects, rects[1:]):
                self.assertLessEqual(above[1] + above[3], below[1], f"buttons not in a column: {rects}")
            for x, _, w, _ in rects:
                self.assertLess(x + w, MARGIN_LEFT, f"a button reaches the picture: {rects}")


class PictureTest(ProgramCase):
    def test_square_at_sizes(self):
        with self.program() as app:
            background = self.background(app.settle())
            for picture, source in (("test pattern", self.test_pattern), ("rendered", self.rendered)):
                if source is self.rendered:
                    app.resize(*ONE_TO_ONE)
                    app.click_rect(self.button(app, IDC_RENDER))
                for name, size in SIZES:
                    with self.subTest(picture=picture, size=name):
                        app.resize(*size)
                        self.assert_shows(app, source, background, f"{picture}, {name}")


class RenderTest(ProgramCase):
    def test_each_way_renders_once(self):
        for name, first, again in WAYS:
            with self.subTest(way=name), self.program() as app:
                render = self.button(app, IDC_RENDER)

                def press(keys):
                    if keys:
                        app.session.key(*keys)
                    else:
                        app.click_rect(render)

                background = self.background(app.settle())
                self.assert_shows(app, self.test_pattern, background, "at start")
                press(first)
                self.assert_shows(app, self.rendered, background, f"after {name}")
                before = app.settle()
                press(again)
                after = app.settle()
                self.assertTrue(after.data == before.data, f"a second press ({name}) changed the window")


if __name__ == "__main__":
    unittest.main()
