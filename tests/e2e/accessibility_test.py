"""What a screen reader finds in the running program through AT-SPI: the
render dialog's buttons and its picture, the picture where the square is on
the screen and after a resize, "Render" pressed through its Action changing
what the picture says and raising its events, the same under weston as a
Wayland client, and the About box's named icon.

Run inside a private D-Bus session (dbus-run-session): the accessibility
bus is started there on demand, and this process is the screen reader."""

import contextlib
import math
import subprocess
import time
import unittest
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

from display import ONE_TO_ONE, image_area, image_side  # noqa: E402
from pelora_app import PROGRAM_ENV, PeloraApp, program_path  # noqa: E402
from pelora_facts import (ABOUT_BOX, DEFAULT_DPI, IDC_RENDER, IDOK, IDS_APPICON_NAME, IDS_PICTURE_PATTERN,  # noqa: E402
                          IDS_PICTURE_PATTERN_DESCRIPTION, IDS_PICTURE_SCENE, IDS_PICTURE_SCENE_DESCRIPTION,
                          IDS_PICTURE_SIZE, IMAGE_SIZE, MARGIN_LEFT, MARGIN_TOP, RENDER_DIALOG, STRINGS_EN)
from program_case import WINDOW_POS, ProgramCase  # noqa: E402
from wayland_session import WaylandSession  # noqa: E402
from x_session import XSession, stop_process, wait_until  # noqa: E402

A11Y_TIMEOUT = 20.0  # seconds for the program to appear on the bus, or an event to come
SCREEN = Atspi.CoordType.SCREEN
WINDOW = Atspi.CoordType.WINDOW
EVENTS = ("object:property-change:accessible-name", "object:property-change:accessible-description")

# "Render" among the dialog's children, which begin with its buttons.
RENDER_CHILD = [b.id for b in RENDER_DIALOG.buttons()].index(IDC_RENDER)


def size_text(side):
    """What the picture's description says of its size when shown at side."""
    return STRINGS_EN[IDS_PICTURE_SIZE].replace("%1", str(IMAGE_SIZE)).replace("%2", str(side))


def pump(seconds=0.0):
    """Delivers what the bus has sent to this process, for `seconds` at least."""
    context = GLib.MainContext.default()
    deadline = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= deadline:
            return
        time.sleep(0.01)


def children(acc):
    return [acc.get_child_at_index(i) for i in range(acc.get_child_count())]


def extents(acc):
    r = acc.get_extents(SCREEN)
    return r.x, r.y, r.width, r.height


class ScreenReader:
    """The change events the picture raises, as a screen reader hears them.
    Listening before the program starts, so that it knows from the first."""

    def __init__(self):
        self.heard = []
        self._listener = Atspi.EventListener.new(self._on_event)
        for event in EVENTS:
            self._listener.register(event)

    def _on_event(self, event):
        # What the picture says when the event is heard: its new text.
        try:
            if event.source.get_role_name() != "image":
                return
            said = event.source.get_name() if event.type.endswith("name") else event.source.get_description()
        except GLib.Error:
            return
        self.heard.append((event.type, said))

    def close(self):
        for event in EVENTS:
            self._listener.deregister(event)

    def wait_heard(self, count):
        """True once `count` events have been heard, within the time limit."""
        def enough():
            pump()
            return len(self.heard) >= count

        return wait_until(enough, A11Y_TIMEOUT)


class ProgramOnTheBus:
    """Finding the program's objects on the accessibility bus, for a test case."""

    def find_application(self, app):
        """The program's application object on the bus; app is anything with its pid."""
        def found():
            pump()
            desktop = Atspi.get_desktop(0)
            for each in children(desktop):
                if each is not None and each.get_process_id() == app.pid:
                    return each
            return None

        application = wait_until(found, A11Y_TIMEOUT, 0.1)
        self.assertIsNotNone(application, "the program never appeared on the accessibility bus")
        return application

    def find_dialog(self, application, caption):
        def found():
            pump()
            for each in children(application):
                if each.get_role_name() == "dialog" and each.get_name() == caption:
                    return each
            return None

        dialog = wait_until(found, A11Y_TIMEOUT, 0.1)
        self.assertIsNotNone(dialog, f"no dialog {caption!r} among {[c.get_name() for c in children(application)]}")
        return dialog


class AccessibilityTest(ProgramCase, ProgramOnTheBus):
    @contextlib.contextmanager
    def session(self, kind=XSession):
        """A display session (X11 by default), the accessibility bus for it,
        and a screen reader listening on it (self.reader)."""
        with kind(caller_bus=True) as session:
            self.reader = ScreenReader()
            try:
                yield session
            finally:
                self.reader.close()

    def start(self, session, scale=1, size=ONE_TO_ONE):
        app = PeloraApp(session, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_SCALE_FACTOR": str(scale)})
        app.move(*WINDOW_POS)
        app.resize(*size)
        return app

    def picture_of(self, dialog):
        images = [c for c in children(dialog) if c.get_role_name() == "image"]
        self.assertEqual(len(images), 1, "the render dialog holds one image")
        return images[0]

    def test_picture_tree_hit_test_extents_and_render(self):
        with self.session() as session:
            app = self.start(session)
            application = self.find_application(app)
            dialog = self.find_dialog(application, RENDER_DIALOG.caption)

            # The buttons as before, then the picture.
            kids = children(dialog)
            buttons = RENDER_DIALOG.buttons()
            self.assertEqual([(c.get_role_name(), c.get_name()) for c in kids[:len(buttons)]],
                             [("push button", b.text) for b in buttons])
            self.assertEqual(len(kids), len(buttons) + 1)
            picture = self.picture_of(dialog)
            # The session's locale is C.UTF-8: English, not Japanese.
            self.assertEqual(picture.get_name(), STRINGS_EN[IDS_PICTURE_PATTERN])
            self.assertIn(STRINGS_EN[IDS_PICTURE_PATTERN_DESCRIPTION], picture.get_description())
            self.assertIn(size_text(IMAGE_SIZE), picture.get_description())

            # Over the square on the screen, and found there.
            cx, cy, _, _ = app.geometry()
            self.assertEqual(extents(picture), (cx + MARGIN_LEFT, cy + MARGIN_TOP, IMAGE_SIZE, IMAGE_SIZE))
            for name, (x, y) in [("centre", (IMAGE_SIZE // 2, IMAGE_SIZE // 2)), ("top left", (0, 0)),
                                 ("bottom right", (IMAGE_SIZE - 1, IMAGE_SIZE - 1))]:
                with self.subTest(point=name):
                    hit = dialog.get_accessible_at_point(cx + MARGIN_LEFT + x, cy + MARGIN_TOP + y, SCREEN)
                    self.assertIsNotNone(hit)
                    self.assertEqual((hit.get_role_name(), hit.get_name()), ("image", picture.get_name()))
            beside = dialog.get_accessible_at_point(cx + MARGIN_LEFT - 5, cy + 300, SCREEN)
            self.assertTrue(beside is None or beside.get_role_name() != "image", "the image beside the square")

            # After a resize the extents are the new square's.
            app.resize(650, 400)
            cx, cy, _, _ = app.geometry()
            self.assertTrue(wait_until(lambda: extents(picture) == (cx + MARGIN_LEFT, cy + MARGIN_TOP, 380, 380), 5.0),
                            f"the picture at {extents(picture)} after the resize")
            self.assertIn(size_text(380), picture.get_description())

            # "Render" pressed as a screen reader presses it.
            render = children(dialog)[RENDER_CHILD]
            with warnings.catch_warnings():
                # Its successor's name clashes with Accessible's get_name, so the bindings lack it.
                warnings.simplefilter("ignore", DeprecationWarning)
                actions = [render.get_action_name(i) for i in range(render.get_n_actions())]
            self.assertIn("Press", actions)
            self.assertEqual(self.reader.heard, [], "an event before anything changed")
            render.do_action(actions.index("Press"))
            self.assertTrue(self.reader.wait_heard(2), f"heard only {self.reader.heard}")
            scene = STRINGS_EN[IDS_PICTURE_SCENE]
            self.assertEqual(self.reader.heard[0], ("object:property-change:accessible-name", scene))
            self.assertEqual(self.reader.heard[1][0], "object:property-change:accessible-description")
            self.assertIn(STRINGS_EN[IDS_PICTURE_SCENE_DESCRIPTION], self.reader.heard[1][1])
            self.assertEqual(picture.get_name(), scene)
            self.assertIn(STRINGS_EN[IDS_PICTURE_SCENE_DESCRIPTION], picture.get_description())
            # And the screen shows what it says.
            shot = app.client_shot()
            self.assertEqual(shot.pixel(MARGIN_LEFT + 190, MARGIN_TOP + 190),
                             self.rendered.pixel(190 * IMAGE_SIZE // 380, 190 * IMAGE_SIZE // 380))

    def test_extents_follow_the_scale_factor(self):
        # At a scale factor of 2 the square's margins and side are twice as
        # many screen pixels. The bus speaks in the coordinates the toolkit
        # gives every widget: Qt 6.4 gives its device-independent pixels, so
        # the dialog's own extents tell how many screen pixels one of them is.
        with self.session() as session:
            app = self.start(session, scale=2, size=(1284, 1064))
            dialog = self.find_dialog(self.find_application(app), RENDER_DIALOG.caption)
            picture = self.picture_of(dialog)
            for width, height, side in [(1284, 1064, 1024), (1300, 800, 760)]:
                with self.subTest(client=(width, height)):
                    app.resize(width, height)
                    dx, dy, dw, _ = extents(dialog)
                    ratio = width / dw
                    self.assertIn(ratio, (1, 2), f"dialog extents {extents(dialog)} for a client {width} wide")
                    expected = (dx + round(2 * MARGIN_LEFT / ratio), dy + round(2 * MARGIN_TOP / ratio),
                                round(side / ratio), round(side / ratio))
                    self.assertTrue(wait_until(lambda: extents(picture) == expected, 5.0),
                                    f"the picture at {extents(picture)}, not {expected}")
                    hit = dialog.get_accessible_at_point(expected[0] + expected[2] // 2,
                                                         expected[1] + expected[3] // 2, SCREEN)
                    self.assertEqual(hit.get_role_name() if hit else None, "image")
                    self.assertIn(size_text(side), picture.get_description())

    def test_extents_at_fractional_scales(self):
        # The square in device pixels from the client size the window has
        # (each margin scaled, halves up), and the picture over it in Qt's
        # device-independent pixels: the smallest rectangle of them that
        # covers every device pixel of the square, and no more.
        with self.session() as session:
            for scale, width, height in [(1.25, 404, 262), (1.5, 442, 308), (1.75, 400, 258)]:
                with self.subTest(scale=scale):
                    app = self.start(session, scale=scale, size=(width, height))
                    try:
                        self.check_extents(app, scale)
                    finally:
                        stop_process(app.proc)

    def check_extents(self, app, scale):
        """The picture's extents and hit-testing against the square worked out from the client size."""
        dialog = self.find_dialog(self.find_application(app), RENDER_DIALOG.caption)
        picture = self.picture_of(dialog)
        _, _, w, h = app.geometry()
        left, top, side = image_area(w, h, round(DEFAULT_DPI * scale))
        dx, dy, _, _ = extents(dialog)
        x0, y0 = math.floor(left / scale), math.floor(top / scale)
        x1, y1 = math.ceil((left + side) / scale), math.ceil((top + side) / scale)
        expected = (dx + x0, dy + y0, x1 - x0, y1 - y0)
        self.assertTrue(wait_until(lambda: extents(picture) == expected, 5.0),
                        f"client {w}x{h}, square {side} at ({left}, {top}): the picture at "
                        f"{extents(picture)}, not {expected}")
        self.assertIn(size_text(side), picture.get_description())
        for x, y in [(left, top), (left + side - 1, top + side - 1)]:
            hit = dialog.get_accessible_at_point(dx + math.floor(x / scale), dy + math.floor(y / scale), SCREEN)
            self.assertEqual(hit.get_role_name() if hit else None, "image", f"device pixel ({x}, {y})")

    def test_on_wayland(self):
        # A Wayland client knows no screen position of its own: its extents
        # are given in the window's coordinates, where the square is at the
        # margins. Input cannot reach weston's headless back end; a screen
        # reader's Action can.
        with self.session(WaylandSession) as session:
            env = {**session.env, **PROGRAM_ENV, "QT_QPA_PLATFORM": "wayland",
                   "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_WAYLAND_DISABLE_WINDOWDECORATION": "1"}
            proc = session.spawn([program_path()], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            dialog = self.find_dialog(self.find_application(proc), RENDER_DIALOG.caption)
            picture = self.picture_of(dialog)
            self.assertEqual(picture.get_name(), STRINGS_EN[IDS_PICTURE_PATTERN])
            d = dialog.get_extents(WINDOW)
            side = image_side(d.width, d.height)
            p = picture.get_extents(WINDOW)
            self.assertEqual((p.x, p.y, p.width, p.height), (MARGIN_LEFT, MARGIN_TOP, side, side))
            hit = dialog.get_accessible_at_point(MARGIN_LEFT + side // 2, MARGIN_TOP + side // 2, WINDOW)
            self.assertEqual(hit.get_role_name() if hit else None, "image")

            render = children(dialog)[RENDER_CHILD]
            self.assertEqual(render.get_name(), RENDER_DIALOG.control(IDC_RENDER).text)
            render.do_action(0)  # Press, a push button's one action
            self.assertTrue(self.reader.wait_heard(2), f"heard only {self.reader.heard}")
            self.assertEqual(self.reader.heard[0], ("object:property-change:accessible-name",
                                                    STRINGS_EN[IDS_PICTURE_SCENE]))

    def test_about_icon_has_a_name(self):
        with self.session() as session:
            app = self.start(session)
            application = self.find_application(app)
            self.find_dialog(application, RENDER_DIALOG.caption)
            session.key("shift+F10")
            app.wait_popup()
            session.key("a")
            app.wait_window(ABOUT_BOX.caption)
            about = self.find_dialog(application, ABOUT_BOX.caption)
            images = [c for c in children(about) if c.get_role_name() == "image"]
            self.assertEqual([c.get_name() for c in images], [STRINGS_EN[IDS_APPICON_NAME]])
            self.assertEqual([c.get_name() for c in children(about) if c.get_role_name() == "push button"],
                             [ABOUT_BOX.control(IDOK).text])


if __name__ == "__main__":
    unittest.main()
