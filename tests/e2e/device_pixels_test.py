"""Every device pixel of the client area at every scale factor, on X11
(Xvfb with openbox) and on Wayland (sway, headless). For each factor a
seeded table of client sizes, odd and even, small and large, below the
margins, the sizes once reported wrong among them: the window is given the
size, the size it has is read back from the window system, and the test
works out the square from that alone (each margin scaled by the factor and
rounded, halves up) and compares the screen with it over the whole square,
and with the background right of the buttons elsewhere. Then a size the
window manager or compositor imposes (maximised on X11; tiled and full
screen on an odd-sized output under sway), and "Render" by keys with the
new picture checked the same way."""

import os
import random
import subprocess
import tempfile
import unittest

from display import control_rect, picture_problem, scaled_margin
from image import off_colour
from pelora_app import BUTTON_COLUMN, PROGRAM_ENV, SETTLE_TIMEOUT, PeloraApp, find_buttons, program_path
from pelora_facts import DEFAULT_DPI, MARGIN_LEFT
from program_case import ProgramCase
from sway_session import DESKTOP, SwaySession
from x_session import START_TIMEOUT, XSession, wait_until

SCALES = ["1", "1.25", "1.5", "1.75", "2"]
SEED = 20270102

# Sizes of the client area asked for: (what, width, height). A window
# manager may give another (openbox keeps Qt's size increment, 2 pixels
# above 1.5): the size it gives is the one checked.
FIXED_SIZES = [
    ("the square 236 at 1.25, drawn 237", 404, 262),
    ("the square 247 at 1.5, drawn 248", 442, 308),
    ("odd, both ways", 641, 533),
    ("even, both ways", 900, 700),
    ("small", 260, 150),
    ("below the margins: too low for a square", 600, 30),
    ("below the margins: too narrow for a square", 200, 400),
    ("one pixel", 1, 1),
]
RANDOM_SIZES = 8


def size_table(max_width, max_height, seed=SEED):
    """FIXED_SIZES within max_width x max_height, then RANDOM_SIZES drawn
    from the seed, the first half odd and the second half even both ways,
    and the largest size that fits last but one, so that the table ends
    with a shrink."""
    rng = random.Random(seed)
    table = [(what, min(w, max_width), min(h, max_height)) for what, w, h in FIXED_SIZES]
    for i in range(RANDOM_SIZES):
        parity = 1 if i < RANDOM_SIZES // 2 else 0
        w = rng.randrange(1, max_width // 2) * 2 - 1 + (1 - parity)
        h = rng.randrange(1, max_height // 2) * 2 - 1 + (1 - parity)
        table.append((f"random, {'odd' if parity else 'even'}", min(w, max_width), min(h, max_height)))
    table.insert(len(table) - 1, ("large: all the screen allows", max_width, max_height))
    return table


def client_problem(client, source, background, scale):
    """None when the client area shows source in the square as the display
    samples it and the background elsewhere right of the buttons' column;
    otherwise what is wrong. A scale factor f is the resolution 96 f: each
    margin scaled by it, halves rounded up."""
    return picture_problem(client, source, background, dpi=round(DEFAULT_DPI * float(scale)))


class DevicePixelsCase(ProgramCase):
    def assertNoProblems(self, scale, problems):
        self.assertEqual(problems, [], f"at scale {scale}, {len(problems)} cases wrong:\n" + "\n".join(problems))


def _openbox_rc(directory):
    """openbox's configuration of the harness with keys that maximise (Super+M)
    and restore (Super+U) the focused window."""
    with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbox-rc.xml"), encoding="utf-8") as f:
        config = f.read()
    keys = ('<keybind key="W-m"><action name="Maximize"/></keybind>'
            '<keybind key="W-u"><action name="Unmaximize"/></keybind>')
    config = config.replace("<keyboard>", "<keyboard>" + keys)
    path = os.path.join(directory, "openbox-rc.xml")
    with open(path, "w", encoding="utf-8") as f:
        f.write(config)
    return path


class X11Checks:
    """The program in an X session at a scale factor, and the check of its
    client area against the square worked out from the size the server
    reports; the problems found are gathered in `problems`."""

    def __init__(self, session, app, scale, test_pattern, at=(0, 0)):
        self.session, self.app, self.scale = session, app, scale
        self.test_pattern = test_pattern
        self.problems = []
        app.move(*at)
        _, _, client_w, client_h = app.geometry()
        self.background = app.settle().pixel(5, client_h - 5)

    def largest_client(self):
        """The largest client area whose frame stays on the screen."""
        _, _, frame_w, frame_h = self.app.frame_geometry()
        _, _, client_w, client_h = self.app.geometry()
        return self.session.screen[0] - (frame_w - client_w), self.session.screen[1] - (frame_h - client_h)

    def check(self, what, source=None, scale=None):
        """Every device pixel of the client area at the scale (the session's
        unless given)."""
        app, (screen_w, screen_h) = self.app, self.session.screen
        scale = scale or self.scale
        try:
            app.settle()
            x, y, w, h = app.geometry()
        except RuntimeError:
            app.check_alive()  # the window gone with the program: its status and stderr
            raise
        if x < 0 or y < 0 or x + w > screen_w or y + h > screen_h:
            self.problems.append(f"{what}: the client area {w}x{h} at ({x}, {y}) is not all on the screen")
            return
        problem = app.wait_picture(
            lambda client: (f"the shot is {client.width}x{client.height}" if (client.width, client.height) != (w, h)
                            else client_problem(client, source or self.test_pattern, self.background, scale)))
        if problem:
            self.problems.append(f"{what}, client area {w}x{h}: {problem}")

    def ask(self, width, height):
        """Asks for a client size and goes on at once, as a drag does."""
        try:
            self.app.request_size(width, height)
        except RuntimeError:
            self.app.check_alive()  # the window gone with the program: its status and stderr
            raise

    def resize(self, width, height):
        """Asks for a client size and waits until the window has another one
        (a window manager may round it)."""
        before = self.app.geometry()
        self.ask(width, height)
        wait_until(lambda: self.app.geometry() != before, 1.0)

    def maximise_and_restore(self, what):
        before = self.app.geometry()
        self.session.key("super+m")
        if not wait_until(lambda: self.app.geometry()[2:] != before[2:], SETTLE_TIMEOUT):
            self.problems.append(f"{what}: the window was not maximised")
        self.check(f"{what}: maximised")
        self.session.key("super+u")
        wait_until(lambda: self.app.geometry()[2:] == before[2:], SETTLE_TIMEOUT)
        self.check(f"{what}: restored")


class X11DevicePixelsTest(DevicePixelsCase):
    def check_scale(self, scale):
        with tempfile.TemporaryDirectory(prefix="pelora-e2e-") as tmp, \
                XSession(openbox_rc=_openbox_rc(tmp)) as session:
            x11 = X11Checks(session, PeloraApp(session, env={"QT_SCALE_FACTOR": scale}), scale, self.test_pattern)
            for what, width, height in size_table(*x11.largest_client()):
                x11.resize(width, height)
                x11.check(f"{what}, {width}x{height} asked for")

            # The size the window manager gives a maximised window, odd here
            # (1280 x 1005), and back.
            x11.maximise_and_restore("once")

            # "Render" from the keyboard (the focus is on "OK"), then a new size.
            session.key("Tab", "Tab", "space")
            x11.check("rendered", self.rendered)
            x11.app.request_size(*FIXED_SIZES[0][1:])
            x11.check("rendered, resized", self.rendered)
            self.assertNoProblems(scale, x11.problems)


# Screens from a common one to the largest made: every way of putting
# pixels on the server (shared memory, plain requests, the edge) at sizes
# past its largest request (16 MB on Xvfb: a 2048 x 2048 area).
SCREENS = [(1920, 1080), (3840, 2160), (3840, 2880), (7680, 4320)]
SCREEN_SCALES = ["1", "1.33", "2"]
ROUNDS = 3  # maximise and restore, one after the other
STEPS = 12  # of a drag
BURST = 20  # sizes asked for one after the other, without a wait


class X11ScreenSizesTest(DevicePixelsCase):
    """On a screen at a scale, with and without shared memory: rounds
    of maximise and restore, a grow from a middle size to the whole screen,
    a drag out and back, and a burst of sizes; every device pixel checked
    after each."""

    def check_screen(self, screen, scale):
        problems = []
        for memory, env in (("shared memory", {}), ("plain requests", {"QT_XCB_NO_MITSHM": "1"})):
            with tempfile.TemporaryDirectory(prefix="pelora-e2e-") as tmp, \
                    XSession(openbox_rc=_openbox_rc(tmp), screen=screen) as session:
                app = PeloraApp(session, env={"QT_SCALE_FACTOR": scale, **env})
                x11 = X11Checks(session, app, scale, self.test_pattern)
                for n in range(ROUNDS):
                    x11.maximise_and_restore(f"round {n + 1}")
                largest = x11.largest_client()
                x11.resize(1647, 916)
                x11.resize(*largest)
                x11.check("grown from 1647x916 to the whole screen")
                start = app.geometry()[2:]
                for step in list(range(1, STEPS + 1)) + list(range(STEPS - 1, -1, -1)):
                    x11.ask(*(s + (big - s) * step // STEPS for s, big in zip((300, 200), start)))
                    if step == STEPS:
                        x11.check("dragged out")
                x11.check("dragged back")
                rng = random.Random(SEED + screen[0])
                for _ in range(BURST):
                    x11.ask(rng.randint(1, largest[0]), rng.randint(1, largest[1]))
                x11.check("after a burst of sizes")
                problems += [f"{memory}: {p}" for p in x11.problems]
        self.assertEqual(problems, [], f"on a {screen[0]}x{screen[1]} screen at scale {scale}, "
                         f"{len(problems)} cases wrong:\n" + "\n".join(problems))


class WaylandDevicePixelsTest(DevicePixelsCase):
    # An odd-sized output, so that the sizes sway imposes (tiled, full
    # screen) are odd both ways.
    OUTPUT = (1279, 1023)

    def check_scale(self, scale):
        with SwaySession(*self.OUTPUT) as session:
            env = {**session.env, **PROGRAM_ENV, "QT_QPA_PLATFORM": "wayland", "QT_SCALE_FACTOR": scale,
                   "QT_WAYLAND_DISABLE_WINDOWDECORATION": "1"}
            with open(os.path.join(session.dir, "pelora.stderr"), "wb") as log:
                proc = session.spawn([session.program(program_path())], env=env, stdout=log, stderr=log)
            if not wait_until(lambda: proc.poll() is None and session.window(proc.pid), START_TIMEOUT, 0.1):
                self.fail(f"no window; status {proc.poll()}")
            problems = []
            background = []

            def check(what, source=self.test_pattern, size=None):
                def problem():
                    if proc.poll() is not None:
                        return f"the program ended with status {proc.returncode}"
                    rect = session.window(proc.pid)["rect"]
                    x, y, w, h = rect["x"], rect["y"], rect["width"], rect["height"]
                    if size and (w, h) != size:
                        return f"sway has the window at {w}x{h}"
                    shot = session.screenshot()
                    if x < 0 or y < 0 or x + w > shot.width or y + h > shot.height:
                        return f"the window {w}x{h} at ({x}, {y}) leaves the output"
                    client = shot.crop(x, y, w, h)
                    if not background:
                        background.append(client.pixel(5, h - 5))
                    # Nothing of the window's beyond its edges, where it does
                    # not touch the output's.
                    ring = [(x - 1, y - 1, w + 2, 1), (x - 1, y + h, w + 2, 1), (x - 1, y, 1, h), (x + w, y, 1, h)]
                    ring = [(rx, ry, rw, rh) for rx, ry, rw, rh in ring
                            if rx >= 0 and ry >= 0 and rx + rw <= shot.width and ry + rh <= shot.height]
                    beyond = off_colour(shot, DESKTOP, ring)
                    if beyond:
                        return f"{beyond[0]} pixels of the window beyond its {w}x{h} at ({x}, {y}), first {beyond[1]}"
                    found = client_problem(client, source, background[0], scale)
                    return f"client area {w}x{h}: {found}" if found else None

                last = [None]

                def good():
                    last[0] = problem()
                    return last[0] is None

                if not wait_until(good, SETTLE_TIMEOUT, 0.1):
                    problems.append(f"{what}: {last[0]}")

            check("as it first shows")
            criteria = f"[pid={proc.pid}]"
            width, height = self.OUTPUT
            for what, w, h in size_table(width, height):
                session.command(f"{criteria} resize set width {w} px height {h} px")
                session.command(f"{criteria} move position 0 0")
                check(f"{what}, {w}x{h} asked for", size=(w, h))

            session.command(f"{criteria} floating disable")
            check("tiled: the output's size", size=self.OUTPUT)
            # Floating again, at the size the program asks for, then at one of ours.
            session.command(f"{criteria} floating enable")
            check("floating again")
            session.command(f"{criteria} resize set width 800 px height 600 px")
            session.command(f"{criteria} move position 0 0")
            check("floating, resized", size=(800, 600))
            session.command(f"{criteria} fullscreen enable")
            check("full screen", size=self.OUTPUT)

            session.key("Tab", "Tab", "space")
            check("rendered, full screen", self.rendered)
            session.command(f"{criteria} fullscreen disable")
            check("rendered, floating", self.rendered)
            session.command(f"{criteria} resize set width 404 px height 262 px")
            session.command(f"{criteria} move position 0 0")
            check("rendered, resized", self.rendered, size=(404, 262))
            self.assertNoProblems(scale, problems)


class X11MonitorsTest(DevicePixelsCase):
    """Two RandR monitors side by side on one X screen, each with its own
    factor in QT_SCREEN_SCALE_FACTORS: the window moved from one to the
    other and back, with a resize after each move, shows the square of
    the monitor it is on."""

    MONITOR = (1600, 1200)
    FACTORS = {"LEFT": "1", "RIGHT": "2"}
    MOVES = [
        ("left to right to left", "LEFT", [("RIGHT", (700, 520)), ("LEFT", (640, 480))]),
        ("right to left to right", "RIGHT", [("LEFT", (700, 520)), ("RIGHT", (640, 480))]),
    ]

    def test_window_moved_between_monitors_of_two_scales(self):
        width, height = self.MONITOR
        left_of = {"LEFT": 0, "RIGHT": width}
        problems = []
        for name, first, moves in self.MOVES:
            with tempfile.TemporaryDirectory(prefix="pelora-e2e-") as tmp, \
                    XSession(openbox_rc=_openbox_rc(tmp), screen=(2 * width, height)) as session:
                # The server's own monitor, which spans both, gives way to the two.
                session.run(["xrandr", "--delmonitor", "screen"], check=False)
                for monitor, x in left_of.items():
                    session.run(["xrandr", "--setmonitor", monitor, f"{width}/400x{height}/300+{x}+0", "none"])
                factors = ";".join(f"{m}={f}" for m, f in self.FACTORS.items())
                app = PeloraApp(session, env={"QT_SCALE_FACTOR": None, "QT_ENABLE_HIGHDPI_SCALING": None,
                                              "QT_SCREEN_SCALE_FACTORS": factors})
                x11 = X11Checks(session, app, self.FACTORS[first], self.test_pattern, at=(left_of[first] + 10, 0))
                x11.check(f"{name}: on {first}")
                for monitor, size in moves:
                    app.move(left_of[monitor] + 10, 0)
                    x11.check(f"{name}: moved to {monitor}", scale=self.FACTORS[monitor])
                    x11.resize(*size)
                    x11.check(f"{name}: on {monitor}, resized to {size[0]}x{size[1]}", scale=self.FACTORS[monitor])
                problems += x11.problems
        self.assertEqual(problems, [], f"{len(problems)} cases wrong:\n" + "\n".join(problems))


class WaylandScaleChangeTest(DevicePixelsCase):
    """The output's scale changed under the running program (as when the
    user sets the display's scale, or the window moves to an output of
    another), with a resize after each change: every device pixel of the
    client area, and the buttons, are those of the new scale, with no
    Render between."""

    OUTPUT = (2400, 2000)  # room at scale 2 for every size below
    CHANGES = [
        ("1 to 2 to 1", 1, [(2, (600, 500)), (1, (700, 520))]),
        ("2 to 1 to 2", 2, [(1, (640, 480)), (2, (700, 530))]),
    ]

    def test_scale_changes_under_sway(self):
        problems = []
        for name, first, changes in self.CHANGES:
            with SwaySession(*self.OUTPUT) as session:
                session.command(f"output HEADLESS-1 scale {first}")
                env = {**session.env, **PROGRAM_ENV, "QT_QPA_PLATFORM": "wayland",
                       "QT_WAYLAND_DISABLE_WINDOWDECORATION": "1"}
                for variable in ("QT_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"):
                    env.pop(variable)  # the output's scale is the program's
                with open(os.path.join(session.dir, "pelora.stderr"), "wb") as log:
                    proc = session.spawn([session.program(program_path())], env=env, stdout=log, stderr=log)
                criteria = f"[pid={proc.pid}]"
                background = []

                def place():
                    # A window made again at a new scale comes back where sway
                    # puts a new one: it is moved to the output's corner.
                    if not wait_until(lambda: proc.poll() is None and session.window(proc.pid), START_TIMEOUT, 0.1):
                        raise AssertionError(f"{name}: no window; status {proc.poll()}")
                    session.command(f"{criteria} move position 0 0")

                def check(what, scale):
                    last = [None]

                    def good():
                        last[0] = self.scale_problem(session, proc, scale, background)
                        return last[0] is None

                    if not wait_until(good, SETTLE_TIMEOUT, 0.1):
                        problems.append(f"{name}, {what} at scale {scale}: {last[0]}")

                place()
                check("as it first shows", first)
                for scale, (width, height) in changes:
                    session.command(f"output HEADLESS-1 scale {scale}")
                    place()
                    check("the scale changed", scale)
                    session.command(f"{criteria} resize set width {width} px height {height} px")
                    place()
                    check(f"then resized to {width}x{height}", scale)
        self.assertEqual(problems, [], f"{len(problems)} cases wrong:\n" + "\n".join(problems))

    OUTPUTS = [("HEADLESS-1", 1, (0, 0)), ("HEADLESS-2", 2, (1600, 0))]  # each 1600 x 1200 device pixels

    def test_window_moved_between_outputs_of_two_scales(self):
        """Two outputs side by side, of scales 1 and 2: the window moved
        onto the other and back, with a resize after each move."""
        problems = []
        with SwaySession(1600, 1200) as session:
            session.swaymsg("create_output")
            name, scale, (x, y) = self.OUTPUTS[1]
            session.command(f"output {name} resolution 1600x1200 position {x} {y} scale {scale}")
            env = {**session.env, **PROGRAM_ENV, "QT_QPA_PLATFORM": "wayland",
                   "QT_WAYLAND_DISABLE_WINDOWDECORATION": "1"}
            for variable in ("QT_SCALE_FACTOR", "QT_ENABLE_HIGHDPI_SCALING", "QT_AUTO_SCREEN_SCALE_FACTOR"):
                env.pop(variable)
            proc = session.spawn([session.program(program_path())], env=env,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            criteria = f"[pid={proc.pid}]"
            background = []
            for (output, scale, origin), size in zip(self.OUTPUTS * 2, [None, (500, 400), (640, 480), (560, 420)]):
                for what in ("moved", "resized") if size else ("as it first shows",):
                    if not wait_until(lambda: proc.poll() is None and session.window(proc.pid), START_TIMEOUT, 0.1):
                        self.fail(f"no window; status {proc.poll()}")
                    if what == "resized":
                        session.command(f"{criteria} resize set width {size[0]} px height {size[1]} px")
                    # sway keeps a resized window's centre: it is placed again.
                    session.command(f"{criteria} move absolute position {origin[0] + 10} {origin[1] + 10}")
                    last = [None]

                    def good():
                        last[0] = self.scale_problem(session, proc, scale, background, output, origin)
                        return last[0] is None

                    if not wait_until(good, SETTLE_TIMEOUT, 0.1):
                        problems.append(f"{what} on {output} at scale {scale}: {last[0]}")
        self.assertEqual(problems, [], f"{len(problems)} cases wrong:\n" + "\n".join(problems))

    def scale_problem(self, session, proc, scale, background, output=None, origin=(0, 0)):
        """None when the client area shows the square and the buttons of that
        output scale; else what is wrong. sway gives the window's place in
        logical pixels of the layout, the output's screenshot is in its
        device pixels from its origin in the layout."""
        if proc.poll() is not None:
            return f"the program ended with status {proc.returncode}"
        node = session.window(proc.pid)
        if not node:
            return "no window"
        rect = node["rect"]
        x, y = (rect["x"] - origin[0]) * scale, (rect["y"] - origin[1]) * scale
        w, h = rect["width"] * scale, rect["height"] * scale
        shot = session.screenshot(output)
        if x < 0 or y < 0 or x + w > shot.width or y + h > shot.height:
            return f"the window {w}x{h} at ({x}, {y}) leaves the output"
        client = shot.crop(x, y, w, h)
        if not background:
            background.append(client.pixel(5, h - 5))
        found = client_problem(client, self.test_pattern, background[0], scale)
        if found:
            return f"client area {w}x{h}: {found}"
        # Qt lays the controls out in logical pixels: at a whole scale each
        # is the template's rectangle at 96 dpi times the scale.
        buttons = find_buttons(client, background[0], scaled_margin(MARGIN_LEFT, round(DEFAULT_DPI * scale)))
        expected = [tuple(v * scale for v in control_rect(c)) for c in BUTTON_COLUMN]
        if buttons != expected:
            return f"client area {w}x{h}: the buttons are at {buttons}, expected {expected}"
        return None


# One test for each scale factor and window system: test_x11_at_1_25 and so on.
for _scale in SCALES:
    _name = _scale.replace(".", "_")
    setattr(X11DevicePixelsTest, f"test_x11_at_{_name}", lambda self, s=_scale: self.check_scale(s))
    setattr(WaylandDevicePixelsTest, f"test_wayland_at_{_name}", lambda self, s=_scale: self.check_scale(s))
# One test for each screen and scale: test_screen_3840x2160_at_1_33 and so on.
for _screen in SCREENS:
    for _scale in SCREEN_SCALES:
        setattr(X11ScreenSizesTest, f"test_screen_{_screen[0]}x{_screen[1]}_at_{_scale.replace('.', '_')}",
                lambda self, s=_screen, f=_scale: self.check_screen(s, f))


if __name__ == "__main__":
    unittest.main()
