"""The soak's random input: what may be done to the program at random
without ending it, and the check that it still answers after each action."""

import collections
import time

from display import ONE_TO_ONE, picture_problem
from pelora_app import BUTTON_COLUMN, button_rect, find_buttons
from pelora_facts import ABOUT_BOX, IDC_RENDER, IDCANCEL, IDOK
from x_session import SCREEN_HEIGHT, SCREEN_WIDTH, wait_until

PING_LIMIT_MS = 1000

# Keys that neither end the program nor open its menu. Space and Enter only
# ever follow a click on "Render", which gives it the focus.
SAFE_KEYS = ["Tab", "shift+Tab", "Left", "Right", "Up", "Down", "Home", "End", "BackSpace",
             *"abcdefghijklmnopqrstuvwxyz0123456789"]


class SoakFailure(Exception):
    pass


class RandomInput:
    """Random actions on the program, each followed by a ping."""

    def __init__(self, app, rng, rendered, test_pattern):
        self.app = app
        self.session = app.session
        self.rng = rng
        self.rendered = rendered
        self.test_pattern = test_pattern
        self.log = collections.deque(maxlen=30)
        self.actions = 0
        self.renders = 0
        self.abouts = 0
        self.max_ping = 0.0
        self.pings = []
        shot = app.resize(*ONE_TO_ONE)
        self.background = shot.pixel(5, shot.height - 5)
        self.buttons = find_buttons(shot, self.background)
        if len(self.buttons) != len(BUTTON_COLUMN):
            raise SoakFailure(f"expected {len(BUTTON_COLUMN)} buttons, found {self.buttons}")
        self.render_rect = button_rect(self.buttons, IDC_RENDER)
        self.forbidden = [grow(button_rect(self.buttons, i), 3) for i in (IDOK, IDCANCEL)]

    def step(self):
        roll = self.rng.random()
        if roll < 0.15:
            self.resize()
        elif roll < 0.45:
            self.click()
        elif roll < 0.75:
            key = self.rng.choice(SAFE_KEYS)
            self.note(f"key {key}")
            self.session.key(key)
        elif roll < 0.87:
            self.press_render()
        elif roll < 0.93:
            self.about_box()
        elif roll < 0.97:
            self.menu_dismissed()
        else:
            self.note("pause")
            time.sleep(0.05)
        self.actions += 1
        self.check_answering()

    def warm_up(self):
        """Each kind of action at the largest and the smallest client area,
        twice: the second large picture buffer comes from the heap, whose
        allocator serves large blocks from mappings only until the first
        is freed."""
        for size in ((SCREEN_WIDTH, SCREEN_HEIGHT), (1, 1)) * 2:
            self.note(f"resize {size[0]}x{size[1]}")
            self.app.request_size(*size)
            self.app.settle()
            self.press_render()
            self.about_box()
            self.menu_dismissed()
            self.click()
            self.session.key(*SAFE_KEYS)
        self.check_answering()

    def note(self, what):
        self.log.append(f"{self.actions + 1}: {what}")

    def check_answering(self):
        self.app.check_alive()
        took = self.app.ping(PING_LIMIT_MS)
        if took is None:
            raise SoakFailure(f"no answer to a ping within {PING_LIMIT_MS} ms")
        self.max_ping = max(self.max_ping, took)
        self.pings.append(took)

    def resize(self):
        if self.rng.random() < 0.3:
            size = (self.rng.randint(1, 200), self.rng.randint(1, 200))
        else:
            size = (self.rng.randint(1, SCREEN_WIDTH), self.rng.randint(1, SCREEN_HEIGHT))
        self.note(f"resize {size[0]}x{size[1]}")
        self.app.request_size(*size)

    def visible_client(self):
        """(left, top, right, bottom) of the on-screen part of the client area, in its coordinates."""
        x, y, w, h = self.app.geometry()
        return max(-x, 0), max(-y, 0), min(w, SCREEN_WIDTH - x), min(h, SCREEN_HEIGHT - y)

    def click(self, over=None):
        """A click in the client area, off "OK" and "ｷｬﾝｾﾙ" and off the
        screen rectangle over (a window above the main one)."""
        left, top, right, bottom = self.visible_client()
        if right <= left or bottom <= top:
            return
        for _ in range(20):
            px, py = self.rng.randrange(left, right), self.rng.randrange(top, bottom)
            covered = over and inside(over, *self.app.to_screen(px, py))
            if not covered and not any(inside(r, px, py) for r in self.forbidden):
                break
        else:
            return
        button = self.rng.choice([1, 1, 1, 2, 4, 5])
        double = button == 1 and self.rng.random() < 0.15
        self.note(f"{'double ' if double else ''}click {button} at ({px}, {py})")
        self.app.click_client(px, py, button)
        if double:
            self.session.run(["xdotool", "click", str(button)])

    def make_room(self, width, height):
        """Resizes the client area to one to one when it is smaller than width x height."""
        _, _, w, h = self.app.geometry()
        if w < width or h < height:
            self.note("resize to one to one")
            self.app.resize(*ONE_TO_ONE)

    def press_render(self):
        x, y, w, h = self.render_rect
        self.make_room(x + w + 1, y + h + 1)
        then = self.rng.choice(["", "space", "Return"])
        self.note(f"click Render{', then ' + then if then else ''}")
        self.app.click_rect(self.render_rect)
        if then:
            self.session.key(then)
        self.renders += 1

    def background_spot(self):
        _, _, _, h = self.app.geometry()
        return 60, h - 30

    def open_menu(self):
        self.make_room(*ONE_TO_ONE)
        if self.rng.random() < 0.5:
            self.note("right click on the background")
            self.app.click_client(*self.background_spot(), button=3)
        else:
            self.note("Shift+F10")
            self.session.key("shift+F10")
        return self.app.wait_popup(5.0)

    def about_box(self):
        self.open_menu()
        self.note("a: the About item")
        self.session.key("a")
        about = self.app.wait_window(ABOUT_BOX.caption, 5.0)
        if not wait_until(lambda: self.session.focused_window() == about, 5.0):
            raise SoakFailure("the About box did not get the focus")
        # Input to the main window while the About box is up: blocked, harmless.
        for _ in range(self.rng.randint(0, 4)):
            if self.rng.random() < 0.5:
                self.resize()
            else:
                self.click(over=self.app.frame_geometry(about))
        if not wait_until(lambda: self.session.focused_window() == about, 5.0):
            raise SoakFailure("the About box lost the focus to input behind it")
        self.note("Enter: the About box's OK")
        self.session.key("Return")
        self.app.wait_gone(about, 5.0)
        self.abouts += 1

    def menu_dismissed(self):
        popup = self.open_menu()
        self.note("click on the background: the menu closes")
        self.app.click_client(*self.background_spot())
        self.app.wait_gone(popup, 5.0)

    def check_picture(self):
        """The picture at one to one is the last one asked for."""
        self.app.resize(*ONE_TO_ONE)
        source = self.rendered if self.renders else self.test_pattern
        problem = self.app.wait_picture(lambda shot: picture_problem(shot, source, self.background))
        if problem:
            raise SoakFailure(f"the picture at the end: {problem}")


def grow(rect, by):
    x, y, w, h = rect
    return x - by, y - by, w + 2 * by, h + 2 * by


def inside(rect, px, py):
    x, y, w, h = rect
    return x <= px < x + w and y <= py < y + h
