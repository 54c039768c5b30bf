"""The page on a phone and a tablet, as Chromium's device emulation makes
them through the DevTools protocol (PELORA_WEB_DEVICE: phone 390 x 844 CSS
pixels at ratio 3, tablet 768 x 1024 at ratio 2; PELORA_WEB_ORIENTATION:
portrait or landscape), with touch input, served by scripts/serve-web: the
dialog within the viewport (maximised where the viewport cannot hold it),
every pixel of the square, a long press opening the window menu and its
About item, a tap pressing Render once, a pinch zooming, and a turn of the
device followed."""

import os
import unittest

from selenium.webdriver.common.by import By

from browser import Browser, wait_until
from display import dialog_client, image_area
from page_server import PageServer
from pelora_facts import ABOUT_BOX, DEFAULT_DPI, IDOK, IDS_ABOUTBOX, IDS_PICTURE_SCENE, RENDER_DIALOG
from web_test import COUNT_TONES, RENDER, WEB_DIR, PageCase, native_image

DEVICES = {"phone": (390, 844, 3), "tablet": (768, 1024, 2)}
DEVICE = os.environ.get("PELORA_WEB_DEVICE", "phone")
ORIENTATION = os.environ.get("PELORA_WEB_ORIENTATION", "portrait")
FINGER = 44  # CSS pixels: the least height of a target for a finger


def rect(js, selector):
    return js("const r = document.querySelector(arguments[0]).getBoundingClientRect();"
              " return [r.left, r.top, r.right, r.bottom]", selector)


class DeviceCase(PageCase):
    before_load = COUNT_TONES

    @classmethod
    def setUpClass(cls):
        cls.server = PageServer(WEB_DIR).__enter__()
        cls.pattern = native_image("--test-pattern")
        cls.scene = native_image()

    def setUp(self):
        width, height, self.ratio = DEVICES[DEVICE]
        self.size = (width, height) if ORIENTATION == "portrait" else (height, width)
        # The screen's own ratio is the device's, so that the canvas's
        # device pixels are the emulated screen's.
        self.browser = Browser(self.ratio, self.language, before_load=self.before_load)
        self.addCleanup(self.browser.close)
        self.cdp("Emulation.setTouchEmulationEnabled", {"enabled": True, "maxTouchPoints": 5})
        self.emulate(*self.size)
        self.load()

    def cdp(self, command, params):
        return self.browser.driver.execute_cdp_cmd(command, params)

    def emulate(self, width, height):
        portrait = height >= width
        self.cdp("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": self.ratio, "mobile": True,
            "screenOrientation": {"type": "portraitPrimary" if portrait else "landscapePrimary",
                                  "angle": 0 if portrait else 90}})

    def touch(self, kind, x=0, y=0):
        points = [] if kind == "touchEnd" else [{"x": x, "y": y}]
        self.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": points})

    def touch_points(self, kind, *points):
        self.cdp("Input.dispatchTouchEvent", {"type": kind, "touchPoints": [
            {"x": x, "y": y, "id": i} for i, (x, y) in enumerate(points)]})

    def tap(self, element):
        x, y = self.js("const r = arguments[0].getBoundingClientRect();"
                       " return [r.left + r.width / 2, r.top + r.height / 2]", element)
        self.touch("touchStart", x, y)
        self.touch("touchEnd")

    def menu(self):
        return self.js("const m = document.querySelector('[role=menu]'); if (!m) return null;"
                       " const r = m.getBoundingClientRect();"
                       " return {rect: [r.left, r.top, r.right, r.bottom], items: [...m.querySelectorAll("
                       "'[role=menuitem]')].map(i => [i.textContent, i.getBoundingClientRect().height])}")

    def about_open(self):
        return self.js("return [...document.querySelectorAll('[role=dialog]')].some(d =>"
                       " d.textContent.includes(arguments[0]))", ABOUT_BOX.caption)

    def through_the_queue(self):
        """Returns once the module has taken every event queued so far: the
        menu opened from the keyboard comes through its queue behind them."""
        self.key_event("ContextMenu", "ContextMenu", 93)
        wait_until(self.menu, "the menu by the Menu key")
        self.key_event("Escape", "Escape", 27)
        wait_until(lambda: self.menu() is None, "the menu closed")

    def assert_within_viewport(self, what):
        """The dialog, its close box and its square on screen with no pan:
        the page is no wider or higher than the viewport, unzoomed."""
        width, height = self.size
        page = self.js("const e = document.documentElement; return [e.scrollWidth, e.scrollHeight,"
                       " innerWidth, innerHeight, visualViewport.width, visualViewport.height, visualViewport.scale]")
        self.assertEqual(page, [width, height] * 3 + [1], f"{what}: the page as big as the viewport")
        for selector in (".pelora-window", ".pelora-close", ".pelora-picture"):
            left, top, right, bottom = rect(self.js, selector)
            self.assertTrue(0 <= left < right <= width and 0 <= top < bottom <= height,
                            f"{what}: {selector} at {[left, top, right, bottom]} within {width} x {height}")

    def assert_fitted(self, what):
        """The client area the template's where the window fits the
        viewport at its place, else the viewport below the title bar."""
        width, height = self.size
        box = rect(self.js, ".pelora-window")
        title = rect(self.js, ".pelora-title")
        client = rect(self.js, ".pelora-client")
        frame = self.js("return parseFloat(getComputedStyle(document.querySelector('.pelora-window')).borderTopWidth)")
        template = dialog_client(RENDER_DIALOG)
        # Where the window stands with its frame, when it is not maximised.
        left, top = self.js("const s = getComputedStyle(document.querySelector('.pelora-window'));"
                            " return [parseFloat(s.left), parseFloat(s.top)]") if frame else (8, 8)
        need = (8 + 2 * 1 + template[0], 8 + 2 * 1 + (title[3] - title[1]) + template[1])
        fits = need[0] <= width and need[1] <= height
        if fits:
            self.assertEqual((left, top, frame), (8, 8, 1), f"{what}: the window where it stands")
            self.assertEqual([round(client[2] - client[0], 2), round(client[3] - client[1], 2)], list(template),
                             f"{what}: the template's client area")
        else:
            self.assertEqual(box, [0, 0, width, height], f"{what}: maximised over the viewport")
            self.assertEqual(client, [0, title[3], width, height], f"{what}: the client area below the title bar")
        return fits

    def settle_and_check(self, source, what):
        self.settle()
        self.assert_within_viewport(what)
        fits = self.assert_fitted(what)
        self.assert_picture(source, what)
        return fits


class DeviceTest(DeviceCase):
    def test_fit_touch_and_turn(self):
        fits = self.settle_and_check(self.pattern, "at start")
        self.assertEqual(fits, DEVICE == "tablet", "only the tablet holds the dialog as it is")
        buttons = self.js("return [...document.querySelectorAll('.pelora-button')].map(b => {"
                          " const r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })")

        # A long press on the picture: the window menu where the finger is,
        # its items big enough for a finger; the dialog's layout as it was.
        left, top, right, bottom = rect(self.js, ".pelora-picture")
        x, y = round((left + right) / 2), round((top + bottom) / 2)
        self.js("window.peloraPuts = []")
        self.touch("touchStart", x, y)
        menu = wait_until(self.menu, "the window menu by a long press")
        self.touch("touchEnd")
        about = self.strings[IDS_ABOUTBOX].replace("&", "")
        self.assertEqual([text for text, _ in menu["items"]], ["閉じる(C)", about])
        self.assertTrue(all(height >= FINGER for _, height in menu["items"]), f"items for a finger: {menu}")
        width, height = self.size
        m = menu["rect"]
        at = (min(x, width - (m[2] - m[0])), min(y, height - (m[3] - m[1])))
        self.assertTrue(abs(m[0] - at[0]) < 1 and abs(m[1] - at[1]) < 1 and m[2] <= width and m[3] <= height,
                        f"the menu at the press {x, y}, within the viewport: {m}")
        self.assertIsNotNone(self.menu(), "the menu stays open when the finger lifts")
        self.assertEqual(self.js("return window.peloraPuts.length"), 0, "the lift pressed nothing")
        self.assertEqual(self.js("return [...document.querySelectorAll('.pelora-button')].map(b => {"
                                 " const r = b.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })"),
                         buttons, "the dialog's layout as it was")

        if not fits:
            # Pressed at the bottom of the maximised client area: the menu
            # moves up to stay within the viewport, its last item under the
            # finger, and the lift chooses nothing.
            self.key_event("Escape", "Escape", 27)
            wait_until(lambda: self.menu() is None, "the menu closed")
            press = (x, height - 4)
            self.touch("touchStart", *press)
            wait_until(self.menu, "the window menu by a long press at the bottom")
            last = self.js("return [...document.querySelectorAll('[role=menuitem]')].pop().getBoundingClientRect()"
                           ".toJSON()")
            self.assertTrue(last["top"] <= press[1] < last["bottom"], f"the last item {last} under {press}")
            self.touch("touchEnd")
            # A choice closes the menu at once, in the page: after a frame
            # and a task past the lift, any click of it has come.
            self.browser.driver.execute_async_script("requestAnimationFrame(() => setTimeout(arguments[0]))")
            self.assertIsNotNone(self.menu(), "the lift chose nothing: the menu still open")

        # Its last item, tapped: the About box, within the viewport; its OK
        # tapped closes it.
        self.tap(self.browser.driver.find_elements(By.CSS_SELECTOR, "[role=menuitem]")[-1])
        wait_until(self.about_open, "the About box")
        about_box = self.js("return [...document.querySelectorAll('.pelora-window')].pop().getBoundingClientRect()"
                            ".toJSON()")
        self.assertTrue(0 <= about_box["left"] and about_box["right"] <= width and 0 <= about_box["top"]
                        and about_box["bottom"] <= height, f"the About box within the viewport: {about_box}")
        about_ok = [b for b in self.browser.driver.find_elements(By.CSS_SELECTOR, ".pelora-button")
                    if b.text == ABOUT_BOX.control(IDOK).text][-1]
        self.tap(about_ok)
        wait_until(lambda: not self.about_open(), "the About box closed by a tap")

        # A tap on Render draws the scene once.
        self.through_the_queue()
        self.js("window.peloraPuts = []")
        self.tap(self.button(RENDER))
        wait_until(lambda: self.live_news()[:1] and self.live_news()[0].startswith(self.strings[IDS_PICTURE_SCENE]),
                   "the render by a tap")
        self.through_the_queue()
        canvas = self.js("const c = document.querySelector('.pelora-canvas'); return [c.width, c.height]")
        left, top, side = image_area(*canvas, round(self.ratio * DEFAULT_DPI))
        self.assertEqual(self.js("return window.peloraPuts"), [[left, top, side, side]], "one render, one put")
        self.assert_picture(self.scene, "after the tap on Render")

        # A pinch zooms the page: the page leaves zoom to the user.
        self.touch_points("touchStart", (x - 10, y - 10), (x + 10, y + 10))
        for step in range(1, 11):
            self.touch_points("touchMove", (x - 10 - 8 * step, y - 10 - 8 * step), (x + 10 + 8 * step, y + 10 + 8 * step))
        self.touch("touchEnd")
        wait_until(lambda: self.js("return visualViewport.scale") > 1.5, "the pinch's zoom")
        self.assertIsNone(self.menu(), "a pinch is no long press")
        self.assertFalse(self.ended())

    def test_turned_while_running(self):
        # Turned and back, then a split screen's half as wide, a viewport as
        # large as a desktop's, and the device's own again: the dialog
        # follows the viewport each time, maximised or restored, its square
        # exact with no Render.
        self.settle_and_check(self.pattern, "at start")
        own = self.size
        for what, size in (("turned", own[::-1]), ("turned back", own), ("half the width", (own[0] // 2, own[1])),
                           ("a desktop's viewport", (1280, 800)), ("the device's own again", own)):
            self.size = size
            self.emulate(*self.size)
            wait_until(lambda: self.js("return [innerWidth, innerHeight]") == list(self.size), f"the viewport {what}")
            self.settle_and_check(self.pattern, what)


class RatioChangeTest(PageCase):
    """The window moved to screens of other ratios while it runs, as the
    DevTools protocol's emulated device scale factor moves it: after each
    change the canvas covers the client area's device pixels at the new
    ratio, every one of them right, and the picture's element (what a screen
    reader is given) over the new square, with no Render. Each screen has a
    size of its own, as real ones do: Chromium's emulation tells the page's
    media queries of a new ratio only with a new size."""

    SCREENS = ((1000, 800, 2), (1280, 1024, 1.5), (1920, 1080, 3), (1100, 850, 1.25), (1000, 800, 1),
               (1280, 720, 2))

    def setUp(self):
        self.browser = Browser(1, self.language, before_load=self.before_load)
        self.addCleanup(self.browser.close)
        self.load()

    def move_to(self, width, height, ratio):
        self.browser.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": height, "deviceScaleFactor": ratio, "mobile": False})
        wait_until(lambda: self.js("return devicePixelRatio") == ratio, f"the ratio {ratio}")
        self.settle()

    def assert_square(self, source, what):
        side = self.assert_picture(source, what)
        width, height, ratio = self.js("const c = document.querySelector('.pelora-canvas');"
                                       " return [c.width, c.height, devicePixelRatio]")
        self.assertEqual(image_area(width, height, round(ratio * DEFAULT_DPI))[2], side)
        left, top, _ = image_area(width, height, round(ratio * DEFAULT_DPI))
        placed = self.js("const c = document.querySelector('.pelora-client').getBoundingClientRect();"
                         " const p = document.querySelector('.pelora-picture').getBoundingClientRect();"
                         " return [p.left - c.left, p.top - c.top, p.width, p.height].map(v => v * devicePixelRatio)")
        self.assertEqual([round(v) for v in placed], [left, top, side, side], f"{what}: the picture's extents")

    def test_ratio_changes_while_running(self):
        for screen in self.SCREENS:
            self.move_to(*screen)
            self.assert_square(self.pattern, f"the pattern after a move to {screen}")
        self.render()
        for screen in self.SCREENS[2:4]:
            self.move_to(*screen)
            self.assert_square(self.scene, f"the render after a move to {screen}")


if __name__ == "__main__":
    unittest.main()
