"""The program as a native Wayland client, and its choice of windowing
system. Under weston (headless, pixman, its desktop shell) with no X server
anywhere, the window maps and weston's screenshot shows the start-up
picture in the square pixel for pixel, without Qt's window decorations and
with them. With QT_QPA_PLATFORM unset the program takes Wayland where the
session offers it and X11 where only that is there, or where Qt's Wayland
plugin is missing. Input cannot be sent to the headless back end, so
"Render" stays an X11 test."""

import os
import tempfile
import unittest

from display import image_side, picture_problem
from image import scaled_view
from pelora_facts import MARGIN_LEFT, MARGIN_TOP
from pelora_app import PROGRAM_ENV, program_path
from program_case import render_tool_picture
from qt_plugins import program_without, without_wayland
from wayland_session import WaylandSession, window_rect
from x_session import START_TIMEOUT, XSession, stop_process, wait_until

# Qt's own choice: an empty QT_QPA_PLATFORM counts as unset.
DEFAULT_PLATFORM = dict(PROGRAM_ENV, QT_QPA_PLATFORM="")
NO_DECORATIONS = {"QT_WAYLAND_DISABLE_WINDOWDECORATION": "1"}


def background(client):
    """The dialog's background colour: the bottom-left corner, below the buttons."""
    return client.pixel(5, client.height - 5)


def find_square(shot, frame, first_row):
    """(x, y) on the screen where a row of pixels equal to first_row starts
    within the frame rectangle, or None."""
    fx, fy, fw, fh = frame
    for y in range(fy, fy + fh):
        row = shot.row(y)[fx * 3:(fx + fw) * 3]
        at = row.find(first_row)
        while at >= 0 and at % 3:
            at = row.find(first_row, at + 1)
        if at >= 0:
            return fx + at // 3, y
    return None


class WaylandPictureTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.test_pattern = render_tool_picture("--test-pattern")

    def run_program(self, session, env):
        """Starts the program in the session; returns its process."""
        log = open(os.path.join(session.dir, "pelora.stderr"), "wb")
        self.addCleanup(log.close)
        return session.spawn([program_path()], env={**session.env, **DEFAULT_PLATFORM, **env},
                             stdout=log, stderr=log)

    def stderr(self, session):
        with open(os.path.join(session.dir, "pelora.stderr"), encoding="utf-8", errors="replace") as f:
            return f.read()

    def wait_problem(self, session, proc, check):
        """Takes screenshots until check(shot) returns None or the time is
        up; returns its last word."""
        problem = ["no screenshot taken"]

        def settled():
            if proc.poll() is not None:
                raise AssertionError(f"the program ended with status {proc.returncode}: "
                                     f"{self.stderr(session)!r}")
            problem[0] = check(session.screenshot())
            return problem[0] is None

        wait_until(settled, START_TIMEOUT, 0.1)
        return problem[0]

    def test_start_up_picture_in_the_square(self):
        with WaylandSession() as session:
            # Without decorations the window's surface is its client area.
            client = {}

            def bare(shot):
                rect = window_rect(shot)
                if rect is None:
                    return "no window on the screen"
                client["rect"] = rect
                shot = shot.crop(*rect)
                return picture_problem(shot, self.test_pattern, background(shot))

            proc = self.run_program(session, NO_DECORATIONS)
            problem = self.wait_problem(session, proc, bare)
            self.assertIsNone(problem, f"without decorations, window {client.get('rect')}: {problem}")
            stop_process(proc)
            self.assertTrue(wait_until(lambda: window_rect(session.screenshot()) is None, START_TIMEOUT, 0.1),
                            "the window stays on the screen after the program has ended")
            _, _, width, height = client["rect"]
            side = image_side(width, height)
            self.assertGreater(side, 0, f"a client area of {width}x{height} leaves no room for the picture")

            # With Qt's decorations, as a user has them: the client area, of
            # the same size, is where the square's first row puts it.
            first_row = scaled_view(self.test_pattern, side).row(0)

            def decorated(shot):
                frame = window_rect(shot)
                if frame is None:
                    return "no window on the screen"
                corner = find_square(shot, frame, first_row)
                if corner is None:
                    return f"the square's first row is nowhere in the window {frame}"
                x, y = corner[0] - MARGIN_LEFT, corner[1] - MARGIN_TOP
                fx, fy, fw, fh = frame
                if not (fx <= x and fy < y and x + width <= fx + fw and y + height <= fy + fh):
                    return f"a {width}x{height} client area at ({x}, {y}) leaves the window {frame}"
                shot = shot.crop(x, y, width, height)
                return picture_problem(shot, self.test_pattern, background(shot))

            proc = self.run_program(session, {})
            problem = self.wait_problem(session, proc, decorated)
            self.assertIsNone(problem, f"with decorations: {problem}")


class PlatformChoiceTest(unittest.TestCase):
    # name; the plugins left out (None: all there); the sessions the
    # program is offered; where its window must appear.
    CASES = [
        ("Wayland and X11: Wayland", None, {"wayland", "x11"}, "wayland"),
        ("X11 alone: X11", None, {"x11"}, "x11"),
        ("Wayland and X11, Qt's Wayland plugin not installed: X11", without_wayland, {"wayland", "x11"}, "x11"),
    ]

    def test_default_platform_as_the_session_offers(self):
        with WaylandSession() as wayland, XSession() as x11:
            for name, leave_out, offered, expected in self.CASES:
                with self.subTest(case=name), tempfile.TemporaryDirectory(prefix="pelora-e2e-") as tmp:
                    program = program_without(tmp, leave_out, program_path()) if leave_out else program_path()
                    env = {**x11.env, **DEFAULT_PLATFORM}
                    if "x11" not in offered:
                        env.pop("DISPLAY")
                    if "wayland" in offered:
                        env.update(WAYLAND_DISPLAY=wayland.env["WAYLAND_DISPLAY"],
                                   XDG_RUNTIME_DIR=wayland.env["XDG_RUNTIME_DIR"])
                    log = os.path.join(tmp, "pelora.stderr")
                    with open(log, "wb") as err:
                        proc = x11.spawn([program], env=env, stdout=err, stderr=err)

                    def shown():
                        if proc.poll() is not None:
                            with open(log, encoding="utf-8", errors="replace") as f:
                                raise AssertionError(f"{name}: the program ended with status "
                                                     f"{proc.returncode}: {f.read()!r}")
                        on_x11 = x11.run(["xdotool", "search", "--onlyvisible", "--pid", str(proc.pid)],
                                         check=False).split()
                        on_wayland = window_rect(wayland.screenshot()) is not None
                        return [place for place, there in (("x11", on_x11), ("wayland", on_wayland)) if there]

                    try:
                        places = wait_until(shown, START_TIMEOUT, 0.1)
                        self.assertEqual(places, [expected], f"{name}: where the window appeared")
                    finally:
                        stop_process(proc)
                        wait_until(lambda: window_rect(wayland.screenshot()) is None, START_TIMEOUT, 0.1)


if __name__ == "__main__":
    unittest.main()
