"""The page in headless Chromium at the device pixel ratio PELORA_WEB_RATIO:
its canvas against the native build's images pixel for pixel, the buttons'
places against the dialog template in the font's own metrics, the keyboard,
the window menu, the About box, every way of ending, a resize and a zoom
change, and what the accessibility tree says. No test may leave a message
in the console above the informational level."""

import base64
import collections
import os
import re
import subprocess
import unittest

from fontTools.ttLib import TTFont
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

from browser import Browser, StaticServer, wait_until
from display import FONT_BASE_UNITS, control_rect, dialog_client, image_area
from image import Image, scaled_view
from pelora_facts import (ABOUT_BOX, DEFAULT_DPI, IDCANCEL, IDC_RENDER, IDOK, IDS_ABOUTBOX, IDS_APPICON_NAME,
                          IDS_PICTURE_PATTERN, IDS_PICTURE_PATTERN_DESCRIPTION, IDS_PICTURE_SCENE,
                          IDS_PICTURE_SCENE_DESCRIPTION, IDS_PICTURE_SIZE, IDS_SPOKEN_ABOUT_MENU, IDS_SPOKEN_ABOUT_TITLE,
                          IDS_SPOKEN_CANCEL, IDS_SPOKEN_CLOSE, IMAGE_SIZE, RENDER_DIALOG, STRINGS, STRINGS_EN)

WEB_DIR = os.environ["PELORA_WEB_DIR"]
RENDER_TOOL = os.environ["PELORA_RENDER_TOOL"]   # the native pelora-render
RATIO = float(os.environ.get("PELORA_WEB_RATIO", "1"))

OK, CANCEL, RENDER = (RENDER_DIALOG.control(i).text for i in (IDOK, IDCANCEL, IDC_RENDER))

# Counts the tones the page starts, for F1's beep, and keeps the rectangle
# of each putImageData call.
COUNT_TONES = """
window.peloraTones = 0;
const start = OscillatorNode.prototype.start;
OscillatorNode.prototype.start = function (...args) { ++window.peloraTones; return start.apply(this, args); };
window.peloraPuts = [];
const put = CanvasRenderingContext2D.prototype.putImageData;
CanvasRenderingContext2D.prototype.putImageData = function (...args) {
  // The rectangle of the canvas the call draws: [left, top, width, height].
  const [image, dx, dy] = args;
  window.peloraPuts.push(args.length === 7 ? [dx + args[3], dy + args[4], args[5], args[6]]
                                           : [dx, dy, image.width, image.height]);
  return put.apply(this, args);
};
"""
# A browser without WebAssembly's SIMD, as far as the page's probe can tell.
NO_SIMD = """
const validate = WebAssembly.validate;
WebAssembly.validate = (bytes) => !bytes.includes(0xfd) && validate(bytes);
"""
# A browser with SIMD but without bulk memory's instructions (prefix 0xfc).
NO_BULK_MEMORY = NO_SIMD.replace("0xfd", "0xfc")


def native_image(*args):
    ppm = subprocess.run([RENDER_TOOL, "--format=ppm", *args, "-"], check=True, capture_output=True).stdout
    return Image.from_ppm(ppm)


def font_units():
    """The dialog's base units from the page's font file: the 52 letters'
    average advance, and the ascent and descent each rounded up, at the
    template's points."""
    font = TTFont(os.path.join(WEB_DIR, "fonts", "pelora-dialog-gothic.woff"))
    pixels = round(RENDER_DIALOG.points * DEFAULT_DPI / 72)
    em = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    width = sum(font["hmtx"][cmap[ord(c)]][0] for c in letters) * pixels / em
    hhea = font["hhea"]
    ceil = lambda v: -(-v // 1)
    height = int(ceil(hhea.ascent * pixels / em) + ceil(-hhea.descent * pixels / em))
    return (round(width) + 26) // 52, height


def expected_client(width, height, dpi, source, background):
    """The client area of that size as the program draws it: the background,
    and the frame buffer in its square, nearest neighbour."""
    left, top, side = image_area(width, height, dpi)
    rows = [bytearray(bytes(background) * width) for _ in range(height)]
    if side:
        view = scaled_view(source, side)
        for y in range(side):
            rows[top + y][left * 3:(left + side) * 3] = view.row(y)
    return Image(width, height, b"".join(rows)), side


def colour(css):
    """(red, green, blue) of a computed CSS colour, "rgb(r, g, b)"."""
    return tuple(int(v) for v in re.fullmatch(r"rgba?\((\d+), (\d+), (\d+)(, [\d.]+)?\)", css).groups()[:3])


class PageCase(unittest.TestCase):
    before_load = COUNT_TONES
    browser_args = ()
    # The browser's language, the string table a user of it reads, and the
    # page's language and own button after the end.
    language, strings, page_language, restart = "en-US", STRINGS_EN, "en", "Start it again"

    @classmethod
    def setUpClass(cls):
        cls.server = StaticServer(WEB_DIR).__enter__()
        cls.pattern = native_image("--test-pattern")
        cls.scene = native_image()

    @classmethod
    def tearDownClass(cls):
        cls.server.__exit__(None, None, None)

    def setUp(self):
        self.browser = Browser(RATIO, self.language, before_load=self.before_load, args=self.browser_args)
        self.addCleanup(self.browser.close)
        self.load()

    def tearDown(self):
        problems = [m for m in self.browser.console() if m["level"] not in ("INFO", "DEBUG")]
        self.assertEqual(problems, [], "messages in the console")

    def load(self):
        self.browser.driver.get(self.server.url())
        wait_until(lambda: self.browser.js(
            "return !!document.querySelector('.pelora-canvas') &&"
            " !document.querySelector('.pelora-picture').hidden"), "the dialog")
        self.settle()

    def js(self, script, *args):
        return self.browser.js(script, *args)

    def settle(self, zoom=1):
        """Waits until the canvas covers the client area at the ratio now and
        the picture lies over the square of that size: the module has had
        the size and painted it."""
        def settled():
            width, height, ratio, css, picture = self.js("""
                const canvas = document.querySelector('.pelora-canvas');
                const r = document.querySelector('.pelora-client').getBoundingClientRect();
                const p = document.querySelector('.pelora-picture').getBoundingClientRect();
                return [canvas.width, canvas.height, devicePixelRatio, [r.width, r.height], p.width];""")
            if abs(width - css[0] * ratio) > 1 or abs(height - css[1] * ratio) > 1:
                return False
            side = image_area(width, height, round(ratio * zoom * DEFAULT_DPI))[2]
            # Layout places the picture in 64ths of a CSS pixel.
            return abs(picture * ratio - side) <= ratio / 64
        wait_until(settled, "the module's paint at the new size")

    def active_text(self):
        return self.js("return document.activeElement.textContent")

    def button(self, text):
        return next(b for b in self.browser.driver.find_elements(By.CSS_SELECTOR, ".pelora-button")
                    if b.text == text)

    def keys(self, *keys):
        ActionChains(self.browser.driver).send_keys(*keys).perform()

    def key_event(self, key, code, key_code, modifiers=0):
        for kind in ("rawKeyDown", "keyUp"):
            self.browser.driver.execute_cdp_cmd("Input.dispatchKeyEvent", {
                "type": kind, "key": key, "code": code, "windowsVirtualKeyCode": key_code,
                "modifiers": modifiers})

    def assert_picture(self, source, what, zoom=1):
        """Every pixel of the canvas against the native image, drawn as the
        desktop draws it into a client area of the canvas's size, at the
        page's ratio times the zoom the test gave the page's style."""
        width, height, data = self.browser.canvas_pixels()
        dpi = round(self.js("return devicePixelRatio") * zoom * DEFAULT_DPI)
        css = self.js("const r = document.querySelector('.pelora-client').getBoundingClientRect();"
                      " return [r.width * devicePixelRatio, r.height * devicePixelRatio]")
        self.assertLessEqual(abs(width - css[0]), 1, "the canvas covers the client area's device pixels")
        self.assertLessEqual(abs(height - css[1]), 1, "the canvas covers the client area's device pixels")
        # The dialog's face, as the page's style gives it to the window.
        face = colour(self.js("return getComputedStyle(document.querySelector('.pelora-client')).backgroundColor"))
        expected, side = expected_client(width, height, dpi, source, face)
        actual = Image(width, height, data)
        if actual.data != expected.data:
            wrong = next((x, y) for y in range(height) for x in range(width)
                         if actual.pixel(x, y) != expected.pixel(x, y))
            self.fail(f"{what} at {width}x{height}, square {side}: first wrong pixel {wrong}: "
                      f"{actual.pixel(*wrong)}, expected {expected.pixel(*wrong)}")
        return side

    def picture_node(self):
        nodes = [n for n in self.browser.ax_tree()
                 if n.get("role", {}).get("value") == "image" and not n.get("ignored")]
        named = [n for n in nodes if n.get("name", {}).get("value") != self.strings[IDS_APPICON_NAME]]
        self.assertEqual(len(named), 1, f"one picture in the accessibility tree: {nodes}")
        node = named[0]
        return node.get("name", {}).get("value"), node.get("description", {}).get("value")

    def live_texts(self):
        nodes = {n["nodeId"]: n for n in self.browser.ax_tree()}
        texts = []
        for node in nodes.values():
            live = {p["name"]: p["value"].get("value") for p in node.get("properties", [])}
            if live.get("live") == "polite" and live.get("container") is None:
                # Depth first, in the page's order.
                stack = list(reversed(node.get("childIds", [])))
                while stack:
                    child = nodes.get(stack.pop())
                    if child:
                        if child.get("role", {}).get("value") == "StaticText":
                            texts.append(child.get("name", {}).get("value"))
                        stack.extend(reversed(child.get("childIds", [])))
        return texts

    def description(self, kind, side):
        size = self.strings[IDS_PICTURE_SIZE].replace("%1", str(IMAGE_SIZE)).replace("%2", str(side))
        return f"{self.strings[kind]} {size}"

    def ended(self):
        return self.js("return !document.getElementById('pelora-ended').hidden &&"
                       " !document.querySelector('.pelora-window')")

    def live_news(self):
        """The live region's one notice, [its text]; [] when it is empty."""
        return self.js("""
            const region = document.querySelector('[aria-live]');
            if (region.children.length > 1) return ['more than one notice'];
            return region.firstElementChild ? [region.firstElementChild.textContent] : [];""")

    def render(self):
        self.button(RENDER).click()
        wait_until(lambda: self.live_news()[:1] and self.live_news()[0].startswith(self.strings[IDS_PICTURE_SCENE]),
                   "the live region's news of the render")

    def check_pattern_then_render(self):
        self.assertEqual(self.browser.driver.title, RENDER_DIALOG.caption)
        self.assertEqual(self.js("return document.documentElement.lang"), self.page_language)
        self.assertEqual(self.js("return document.getElementById('pelora-restart').textContent"), self.restart)
        self.assertEqual(self.js("return document.documentElement.dataset.build"), "pelora")
        self.assertEqual(self.active_text(), OK, "the focus on the first tab stop")
        side = self.assert_picture(self.pattern, "the start-up pattern")
        self.assertEqual(self.picture_node(),
                         (self.strings[IDS_PICTURE_PATTERN], self.description(IDS_PICTURE_PATTERN_DESCRIPTION, side)))
        self.assertEqual(self.live_news(), [], "no news before Render")

        # The picture's element lies over the square.
        width, height = self.js("const c = document.querySelector('.pelora-canvas'); return [c.width, c.height]")
        left, top, side = image_area(width, height, round(RATIO * DEFAULT_DPI))
        placed = self.js("const c = document.querySelector('.pelora-client').getBoundingClientRect();"
                         " const p = document.querySelector('.pelora-picture').getBoundingClientRect();"
                         " return [p.left - c.left, p.top - c.top, p.width, p.height].map(v => v * devicePixelRatio)")
        self.assertEqual([round(v, 2) for v in placed], [left, top, side, side])

        # Render puts the square on the canvas and nothing else of it.
        self.js("window.peloraPuts = []")
        self.render()
        self.assertEqual(self.js("return window.peloraPuts"), [[left, top, side, side]])
        side = self.assert_picture(self.scene, "the render")
        news = [self.strings[IDS_PICTURE_SCENE], self.description(IDS_PICTURE_SCENE_DESCRIPTION, side)]
        self.assertEqual(self.picture_node(), tuple(news))
        self.assertEqual(self.live_news(), [" ".join(news)], "the news: the new name, then the description")
        wait_until(lambda: self.live_texts() == [" ".join(news)], "the live region in the tree")
        # A second Render shows nothing new: no news (the click has emptied
        # the region, what it said having been heard).
        self.button(RENDER).click()
        wait_until(lambda: len(self.js("return window.peloraPuts")) == 2, "the second render on the canvas")
        self.assertEqual(self.live_news(), [], "no news of the same picture")
        # No favicon.ico asked for, or it would be a 404 in the console.
        self.assertTrue(self.js("return document.querySelector('link[rel=icon]').href.endsWith('pelora.svg')"))


class StartUpTest(PageCase):
    def test_pattern_then_render_with_their_names(self):
        self.check_pattern_then_render()

    def test_buttons_where_the_template_puts_them(self):
        # The page's font measures as the desktop's dialog font does.
        self.assertEqual(font_units(), FONT_BASE_UNITS[DEFAULT_DPI])
        client = self.js("const r = document.querySelector('.pelora-client').getBoundingClientRect();"
                         " return [r.left, r.top, r.width, r.height]")
        self.assertEqual([round(v, 2) for v in client[2:]], list(dialog_client(RENDER_DIALOG)))
        buttons = RENDER_DIALOG.buttons()
        self.assertEqual([b.text for b in buttons], [OK, CANCEL, RENDER])
        for button in buttons:
            r = self.js("const r = arguments[0].getBoundingClientRect(); return [r.left, r.top, r.width, r.height]",
                        self.button(button.text))
            # Layout snaps to device pixels: a fraction of one at most.
            got = [round(v, 2) for v in (r[0] - client[0], r[1] - client[1], r[2], r[3])]
            self.assertEqual(got, list(control_rect(button)), button.text)

    def test_tab_order_enter_and_f1(self):
        order = [self.active_text()]
        for _ in range(3):
            self.keys(Keys.TAB)
            order.append(self.active_text())
        self.assertEqual(order, [OK, CANCEL, RENDER, OK])
        ActionChains(self.browser.driver).key_down(Keys.SHIFT).send_keys(Keys.TAB).key_up(Keys.SHIFT).perform()
        self.assertEqual(self.active_text(), RENDER)
        # Enter on a focused button presses that one.
        self.keys(Keys.ENTER)
        wait_until(lambda: self.picture_node()[0] == self.strings[IDS_PICTURE_SCENE], "Render by Enter")
        self.keys(Keys.F1)
        wait_until(lambda: self.js("return window.peloraTones") == 1, "F1's beep")
        self.assertFalse(self.ended())


class JapaneseTest(PageCase):
    """A browser in Japanese: the page and the picture's texts in it."""
    language, strings, page_language, restart = "ja", STRINGS, "ja", "もう一度起動する"

    def test_pattern_then_render_in_japanese(self):
        self.check_pattern_then_render()


class EndingTest(PageCase):
    def each_way(self):
        return [
            (f"{OK} clicked", lambda: self.button(OK).click()),
            (f"{CANCEL} clicked", lambda: self.button(CANCEL).click()),
            ("Esc", lambda: self.keys(Keys.ESCAPE)),
            ("Enter on OK", lambda: self.keys(Keys.ENTER)),
            ("the close box", lambda: self.browser.driver.find_element(By.CSS_SELECTOR, ".pelora-close").click()),
        ]

    def test_each_way_ends_and_the_page_starts_it_again(self):
        for what, end in self.each_way():
            with self.subTest(what):
                end()
                wait_until(self.ended, f"the end after {what}")
                self.assertEqual(self.js("return document.activeElement.id"), "pelora-restart")
                self.browser.driver.find_element(By.ID, "pelora-restart").click()
                wait_until(lambda: self.js("return !!document.querySelector('.pelora-canvas')"), "a new start")
                self.load()
                self.assertEqual(self.active_text(), OK)


class WindowMenuTest(PageCase):
    def menu_items(self):
        return self.js("const m = document.querySelector('[role=menu]'); return m &&"
                       " [...m.querySelectorAll('[role]')].map(i => i.getAttribute('role') === 'separator' ? '-' : i.textContent)")

    def about_open(self):
        return self.js("const d = [...document.querySelectorAll('[role=dialog]')].find(d =>"
                       " d.textContent.includes(arguments[0])); return !!d &&"
                       " document.querySelector('.pelora-window').inert", ABOUT_BOX.caption)

    def test_by_mouse(self):
        canvas = self.browser.driver.find_element(By.CSS_SELECTOR, ".pelora-canvas")
        ActionChains(self.browser.driver).context_click(canvas).perform()
        about = self.strings[IDS_ABOUTBOX].replace("&", "")
        self.assertEqual(wait_until(self.menu_items, "the window menu"), ["閉じる(C)", "-", about])
        self.keys(Keys.ESCAPE)
        wait_until(lambda: self.menu_items() is None, "the menu closed")
        self.assertEqual(self.active_text(), OK, "the focus back where it was")
        self.assertFalse(self.ended(), "Esc closes the menu alone")
        # A right click on a button opens nothing.
        ActionChains(self.browser.driver).context_click(self.button(RENDER)).perform()
        self.assertIsNone(self.menu_items())

        ActionChains(self.browser.driver).context_click(canvas).perform()
        item = wait_until(lambda: next((i for i in self.browser.driver.find_elements(
            By.CSS_SELECTOR, "[role=menuitem]") if i.text == about), None), "the About item")
        item.click()
        wait_until(self.about_open, "the About box over the inert dialog")
        # The icon's file is decoded as the image loads, after the box is shown.
        wait_until(lambda: self.js("const i = document.querySelector('.pelora-icon'); return i.complete &&"
                                   " i.naturalWidth === 32"), "icon 128 in the About box")
        about_ok = ABOUT_BOX.control(IDOK).text
        self.assertEqual(self.active_text(), about_ok, "the About box's OK focused")
        ok = [b for b in self.browser.driver.find_elements(By.CSS_SELECTOR, ".pelora-button")
              if b.text == about_ok][-1]
        ok.click()
        wait_until(lambda: not self.about_open() and len(self.js("return document.querySelectorAll('.pelora-window')"))
                   == 1, "the About box closed")
        self.assertFalse(self.js("return document.querySelector('.pelora-window').inert"))
        self.assertFalse(self.ended())

    def test_by_keyboard(self):
        about = self.strings[IDS_ABOUTBOX].replace("&", "")
        # Shift+F10, the arrows past the separator, Enter: the About box; Esc
        # ends it alone.
        ActionChains(self.browser.driver).key_down(Keys.SHIFT).send_keys(Keys.F10).key_up(Keys.SHIFT).perform()
        wait_until(self.menu_items, "the menu by Shift+F10")
        self.assertEqual(self.active_text(), "閉じる(C)")
        self.keys(Keys.ARROW_DOWN)
        self.assertEqual(self.active_text(), about)
        self.keys(Keys.ARROW_DOWN)
        self.assertEqual(self.active_text(), "閉じる(C)", "round the items")
        self.keys(Keys.ARROW_UP, Keys.ENTER)
        wait_until(self.about_open, "the About box by Enter")
        self.keys(Keys.ESCAPE)
        wait_until(lambda: not self.about_open(), "the About box ended by Esc")
        self.assertFalse(self.ended())
        self.assertEqual(self.active_text(), OK, "the focus back in the dialog")

        # The Menu key and the access key: the About box, then its OK by Enter.
        self.key_event("ContextMenu", "ContextMenu", 93)
        wait_until(self.menu_items, "the menu by the Menu key")
        self.keys("a")
        wait_until(self.about_open, "the About box by its access key")
        self.keys(Keys.ENTER)
        wait_until(lambda: not self.about_open(), "the About box ended by Enter")

        # Close by its access key ends the program.
        self.key_event("ContextMenu", "ContextMenu", 93)
        wait_until(self.menu_items, "the menu again")
        self.keys("c")
        wait_until(self.ended, "the end by the menu's Close")


class ResizeTest(PageCase):
    def test_resize_then_zoom(self):
        self.render()
        # A new size is no news: the live region, emptied by the press on
        # the grip, stays empty.
        before = self.js("return [document.querySelector('.pelora-canvas').width,"
                         " document.querySelector('.pelora-canvas').height]")
        # The grip at the bottom right dragged up and left by the mouse.
        right, bottom, width, height = self.js(
            "const r = document.querySelector('.pelora-client').getBoundingClientRect();"
            " return [r.right, r.bottom, r.width, r.height]")
        path = [("mouseMoved", 0, 0, 0), ("mousePressed", 0, 0, 1), ("mouseMoved", -40, -30, 1),
                ("mouseMoved", -111, -77, 1), ("mouseReleased", -111, -77, 0)]
        for kind, dx, dy, buttons in path:
            self.browser.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                "type": kind, "x": right - 3 + dx, "y": bottom - 3 + dy, "button": "left", "buttons": buttons,
                "clickCount": 1})
        wait_until(lambda: self.js("return document.querySelector('.pelora-canvas').width") != before[0],
                   "the canvas at the new size")
        after = self.js("const r = document.querySelector('.pelora-client').getBoundingClientRect();"
                        " return [r.width, r.height]")
        self.assertEqual([round(v) for v in after], [round(width) - 111, round(height) - 77], "the grip's drag")
        self.settle()
        self.assert_picture(self.scene, "the render after a resize")

        # A zoom change: the same CSS size in more device pixels. (Headless
        # Chromium has no zoom control of its own; the page's style zooms
        # the window as the browser's zoom would, and an emulated ratio never
        # reaches the device pixels the canvas covers.)
        zoom = 1.5
        self.js("document.documentElement.style.zoom = arguments[0]", str(zoom))
        self.settle(zoom)
        side = self.assert_picture(self.scene, "the render after a zoom change", zoom)
        self.assertEqual(self.picture_node()[1], self.description(IDS_PICTURE_SCENE_DESCRIPTION, side))
        self.assertEqual(self.live_news(), [])

class SpeechTest(PageCase):
    """What a screen reader finds of the captions written in Japanese, the
    About box and the announcements, in the accessibility tree."""

    def ax_nodes(self, role):
        return [n for n in self.browser.ax_tree() if n.get("role", {}).get("value") == role and not n.get("ignored")]

    @staticmethod
    def said(node):
        return node.get("name", {}).get("value", ""), node.get("description", {}).get("value", "")

    def expected(self, spoken, caption):
        """The name and description the string table gives a caption in the
        page's language: in English the caption and its English words, in
        Japanese the spaced words in the caption's place, if any."""
        if self.page_language == "ja":
            return STRINGS.get(spoken) or caption, ""
        return caption, STRINGS_EN[spoken]

    def test_captions_about_box_and_announcements_as_the_desktop_says_them(self):
        self.check_captions_about_box_and_announcements()

    def check_captions_about_box_and_announcements(self):
        buttons = {self.said(b)[0]: self.said(b) for b in self.ax_nodes("button")}
        self.assertEqual(buttons[CANCEL], self.expected(IDS_SPOKEN_CANCEL, CANCEL))
        self.assertEqual(buttons[RENDER], (RENDER, ""))
        # The captions marked with their language where it is not the page's.
        langs = self.js("return [...document.querySelectorAll('.pelora-button')].map(b => b.lang)")
        self.assertEqual(langs, ["en", "", "en"] if self.page_language == "ja" else ["", "ja", ""])

        # Render by the keyboard: one notice, name then description, read as
        # a whole; the next key empties it.
        self.keys(Keys.TAB, Keys.TAB, " ")
        wait_until(lambda: self.live_news(), "the news of the render")
        side = image_area(*self.js("const c = document.querySelector('.pelora-canvas'); return [c.width, c.height]"),
                          round(RATIO * DEFAULT_DPI))[2]
        news = [self.strings[IDS_PICTURE_SCENE], self.description(IDS_PICTURE_SCENE_DESCRIPTION, side)]
        self.assertEqual(self.live_news(), [" ".join(news)], "one notice: the name, then the description")
        self.assertEqual(self.js("return document.querySelector('[aria-live]').getAttribute('aria-atomic')"), "true")
        wait_until(lambda: self.live_texts() == [" ".join(news)], "the notice in the tree")
        # In browse mode the description is found once: in the notice, and
        # once that is emptied by the next key, only as the picture's.
        texts = [self.said(n)[0] for n in self.ax_nodes("StaticText")]
        self.assertEqual(len([t for t in texts if news[1] in t]), 1, "the notice's text, nowhere else")
        self.assertEqual(self.picture_node(), tuple(news))
        self.keys(Keys.TAB)
        wait_until(lambda: self.live_news() == [], "the notice emptied by the next key")
        self.assertFalse([n for n in self.ax_nodes("StaticText") if news[1] in self.said(n)[0]])
        self.assertEqual(self.picture_node(), tuple(news))

        # The window menu's items from the keyboard.
        ActionChains(self.browser.driver).key_down(Keys.SHIFT).send_keys(Keys.F10).key_up(Keys.SHIFT).perform()
        items = wait_until(lambda: [self.said(n) for n in self.ax_nodes("menuitem")], "the menu in the tree")
        about_item = STRINGS[IDS_ABOUTBOX].replace("&", "")
        self.assertEqual(items, [self.expected(IDS_SPOKEN_CLOSE, "閉じる(C)"),
                                 self.expected(IDS_SPOKEN_ABOUT_MENU, about_item)])

        # The About box: its title's words and its text lines describe it,
        # read as it opens; closing it announces nothing.
        self.keys(Keys.ARROW_DOWN, Keys.ENTER)
        title = ABOUT_BOX.caption
        name, description = self.expected(IDS_SPOKEN_ABOUT_TITLE, title)
        lines = [c.text for c in ABOUT_BOX.controls if c.kind == "text"]
        dialog = wait_until(lambda: next((self.said(d) for d in self.ax_nodes("dialog") if self.said(d)[0] == name),
                                         None), "the About box in the tree")
        self.assertEqual(dialog, (name, " ".join(([description] if description else []) + lines)))
        self.assertEqual(self.live_news(), [" ".join(([description] if description else []) + lines)],
                         "its description announced as it opens")
        self.assertEqual(self.js("return document.querySelectorAll('.pelora-caption')[1].lang"),
                         "" if self.page_language == "ja" else "ja")
        self.keys(Keys.ENTER)
        wait_until(lambda: self.js("return document.querySelectorAll('.pelora-window').length") == 1,
                   "the About box closed")
        self.assertEqual(self.live_news(), [], "nothing announced as the dialog comes back")
        self.assertEqual(self.live_texts(), [])


class JapaneseSpeechTest(SpeechTest):
    language, strings, page_language, restart = JapaneseTest.language, STRINGS, "ja", JapaneseTest.restart

    def test_captions_about_box_and_announcements_in_japanese(self):
        self.check_captions_about_box_and_announcements()


class ForcedColoursTest(PageCase):
    """Under forced colours (Chromium's own high-contrast mode, which forces
    the page's colours as a system theme would), the menu's current item
    stands out from the others in the screen's own pixels, the separator is
    drawn, and the client area takes the system's window colour."""
    browser_args = ("--force-high-contrast",)

    def screen(self):
        """The page's pixels on the screen as an Image, in device pixels."""
        shot = self.browser.driver.execute_cdp_cmd("Page.captureScreenshot", {"format": "png"})["data"]
        width, height, data = self.js("""
            const image = new Image();
            image.src = 'data:image/png;base64,' + arguments[0];
            return image.decode().then(() => {
              const context = new OffscreenCanvas(image.width, image.height).getContext('2d');
              context.drawImage(image, 0, 0);
              const rgba = context.getImageData(0, 0, image.width, image.height).data;
              let text = '';
              for (let i = 0; i < rgba.length; i += 4) text += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
              return [image.width, image.height, btoa(text)];
            });""", shot)
        return Image(width, height, base64.b64decode(data))

    def colours_in(self, screen, rect):
        """How many pixels of each colour the rectangle (CSS pixels) holds."""
        ratio = self.js("return devicePixelRatio")
        left, top, right, bottom = (round(v * ratio) for v in rect)
        return collections.Counter(screen.pixel(x, y) for y in range(top, bottom) for x in range(left, right))

    def test_current_menu_item_separator_and_client_area(self):
        self.assertTrue(self.js("return matchMedia('(forced-colors: active)').matches"), "forced colours")
        # The system's window colour, as an element of the test's own gives it.
        window = colour(self.js("""
            const probe = document.createElement('div');
            probe.style.background = 'Canvas';
            document.body.append(probe);
            const c = getComputedStyle(probe).backgroundColor;
            probe.remove();
            return c;"""))
        self.assertNotEqual(window, (0xF0, 0xF0, 0xF0), "a system colour unlike the dialog face")
        wait_until(lambda: self.browser.canvas_pixels()[2][:3] == bytes(window), "the client area in the window colour")

        ActionChains(self.browser.driver).key_down(Keys.SHIFT).send_keys(Keys.F10).key_up(Keys.SHIFT).perform()
        wait_until(lambda: self.js("return document.activeElement.getAttribute('role') === 'menuitem'"),
                   "the menu with its first item current")
        current, other, separator, menu = self.js("""
            const box = (e) => { const r = e.getBoundingClientRect(); return [r.left, r.top, r.right, r.bottom]; };
            const [current, other] = document.querySelectorAll('[role=menuitem]');
            return [current, other, document.querySelector('[role=separator]'), document.querySelector('[role=menu]')]
                .map(box);""")
        screen = self.screen()
        background = self.colours_in(screen, [menu[0] + 1, menu[1] + 1, menu[0] + 2, menu[1] + 2]).most_common(1)[0][0]
        current_fill = self.colours_in(screen, current).most_common(1)[0][0]
        other_fill = self.colours_in(screen, other).most_common(1)[0][0]
        self.assertEqual(other_fill, background, "another item on the menu's own background")
        self.assertNotEqual(current_fill, background, "the current item filled in a colour of its own")
        # The separator's own line, between the items.
        line = self.colours_in(screen, [separator[0] + 2, separator[1] - 1, separator[2] - 2, separator[3] + 1])
        self.assertTrue(set(line) - {background}, "the separator drawn")


class WithoutSimdTest(PageCase):
    before_load = NO_SIMD

    def test_the_build_without_simd_draws_the_same(self):
        self.assertEqual(self.js("return document.documentElement.dataset.build"), "pelora-nosimd")
        self.assert_picture(self.pattern, "the start-up pattern")
        self.render()
        self.assert_picture(self.scene, "the render")


class WithoutBulkMemoryTest(PageCase):
    before_load = NO_BULK_MEMORY
    test_the_build_without_bulk_memory_draws_the_same = WithoutSimdTest.test_the_build_without_simd_draws_the_same


if __name__ == "__main__":
    unittest.main()
