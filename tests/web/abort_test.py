"""The page when its module aborts: out of memory for a window too large
for the module's memory, or under a limit the test puts on that memory
from outside, or on a fault of another kind; each time the ended page with
the reason, and a start again that works."""

import base64
import unittest

from browser import Browser
from display import image_area
from pelora_facts import DEFAULT_DPI, IDS_PICTURE_SCENE
from web_test import COUNT_TONES, RENDER, PageCase, colour, wait_until

# The largest surface the program makes (docs/web.md): a side of 32,767
# pixels at most, and 2^27 pixels in all, the height cut to fit.
MAX_SIDE, MAX_AREA = 32767, 1 << 27

# The module's memory refused past 64 MiB, as a browser short of memory
# refuses it.
CAP_MEMORY = COUNT_TONES + """
const grow = WebAssembly.Memory.prototype.grow;
WebAssembly.Memory.prototype.grow = function (pages) {
  if ((this.buffer.byteLength >> 16) + pages > 1024) throw new RangeError("capped by the test");
  return grow.call(this, pages);
};
"""


class AbortTest(PageCase):
    # name, the script before the page loads, the client's CSS size the test
    # gives the window, the fault injected after the start, the reason
    ROWS = [
        ("a client of 3000 x 3000 pixels, memory capped at 64 MiB", CAP_MEMORY, 3000, None,
         "There was not enough memory for a window of 3000 × 3000 pixels."),
        ("a client of 6000 x 6000 pixels, memory capped at 64 MiB", CAP_MEMORY, 6000, None,
         "There was not enough memory for a window of 6000 × 6000 pixels."),
        ("a fault in the page's drawing", COUNT_TONES, 600,
         "PeloraPage.present = () => { throw new WebAssembly.RuntimeError('injected by the test'); };",
         "It stopped on an error: injected by the test"),
    ]

    def setUp(self):
        pass  # each row has a browser of its own

    def tearDown(self):
        pass  # each row checks its console

    def test_abort_shows_why(self):
        for name, before_load, side, fault, reason in self.ROWS:
            with self.subTest(name):
                self.browser = Browser(1, self.language, before_load=before_load)
                try:
                    self.load()
                    if fault:
                        # As the page's own script, whose errors the page sees.
                        self.js("const s = document.createElement('script'); s.textContent = arguments[0];"
                                " document.head.append(s)", fault)
                    self.js("Object.assign(document.querySelector('.pelora-client').style,"
                            " {width: arguments[0] + 'px', height: arguments[0] + 'px'})", side)
                    wait_until(lambda: self.js("return !document.getElementById('pelora-ended').hidden"),
                               "the ended page")
                    self.assertEqual(self.js("return document.getElementById('pelora-ended-reason').textContent"),
                                     reason)
                    self.assertTrue(self.js("return document.getElementById('pelora-desktop').hidden"))
                    self.assertEqual(self.js("return document.activeElement.id"), "pelora-restart")
                    # What the console says is the module's abort alone.
                    for message in self.browser.console():
                        if message["level"] not in ("INFO", "DEBUG"):
                            self.assertRegex(message["message"], "Aborted|RuntimeError|injected by the test")
                    # A start again: the dialog at its own size, its pattern exact.
                    self.browser.driver.find_element("id", "pelora-restart").click()
                    self.load()
                    self.assert_picture(self.pattern, "after a start again")
                finally:
                    self.browser.close()


class BoundTest(PageCase):
    """A client area past the largest surface: the module draws into the
    largest surface at its top left, runs on and renders, and the canvas's
    rows are the square's."""

    ROWS = [(16000, 16000), (40000, 1000)]

    def row(self, y, width):
        data = self.js("const c = document.querySelector('.pelora-canvas');"
                       " const copy = new OffscreenCanvas(c.width, 1).getContext('2d');"
                       " copy.drawImage(c, 0, -arguments[0]);"
                       " const d = copy.getImageData(0, 0, c.width, 1).data; let t = '';"
                       " for (let i = 0; i < d.length; i += 4) t += String.fromCharCode(d[i], d[i + 1], d[i + 2]);"
                       " return btoa(t)", y)
        return base64.b64decode(data)

    def test_client_past_the_largest_surface(self):
        face = colour(self.js("return getComputedStyle(document.querySelector('.pelora-client')).backgroundColor"))
        for width, height in self.ROWS:
            with self.subTest(f"{width} x {height}"):
                self.load()  # the test pattern again, so that Render changes the picture
                self.js("Object.assign(document.querySelector('.pelora-client').style,"
                        " {width: arguments[0] + 'px', height: arguments[1] + 'px'})", width, height)
                bound = (min(width, MAX_SIDE), min(height, MAX_SIDE, MAX_AREA // min(width, MAX_SIDE)))
                wait_until(lambda: self.js("const c = document.querySelector('.pelora-canvas');"
                                           " return [c.width, c.height]") == list(bound), f"the canvas {bound}")
                self.render()
                self.assertFalse(self.ended())
                left, top, side = image_area(*bound, DEFAULT_DPI)
                wait_until(lambda: self.js("return window.peloraPuts.slice(-1)[0]") == [left, top, side, side],
                           "the square put")
                for y in sorted({0, top - 1, top, top + side // 2, top + side - 1, top + side, bound[1] - 1}):
                    if top <= y < top + side:
                        source = self.scene.row((y - top) * self.scene.height // side)
                        square = b"".join(source[(x * self.scene.width // side) * 3:][:3] for x in range(side))
                        expected = bytes(face) * left + square + bytes(face) * (bound[0] - left - side)
                    else:
                        expected = bytes(face) * bound[0]
                    self.assertTrue(self.row(y, bound[0]) == expected, f"row {y} of {bound}")


if __name__ == "__main__":
    unittest.main()
