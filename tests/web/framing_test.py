"""The page and the frames of other pages: scripts/serve-web's headers ask
every browser not to frame it, and the page itself, served without them,
refuses to start inside another origin's frame (its own origin's frame is
no risk and runs it). The other origin is a second server on another port
of 127.0.0.1."""

import os
import shutil
import tempfile
import unittest
import urllib.request

from browser import Browser, StaticServer, wait_until
from page_server import PageServer
from web_test import WEB_DIR

# A page that frames the address in its query.
FRAMER = """<!DOCTYPE html>
<html><head><link rel="icon" href="data:,"></head><body style="margin:0"><iframe id="frame" width="900" height="700"></iframe>
<script>document.getElementById("frame").src = new URLSearchParams(location.search).get("src");</script>
</body></html>
"""


class FramingCase(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="pelora-web-framing-")
        cls.page = os.path.join(cls.folder, "page")
        shutil.copytree(WEB_DIR, cls.page)
        other = os.path.join(cls.folder, "other")
        os.mkdir(other)
        for folder in (cls.page, other):
            with open(os.path.join(folder, "frame.html"), "w", encoding="utf-8") as f:
                f.write(FRAMER)
        cls.servers = [PageServer(cls.page), StaticServer(cls.page), StaticServer(other)]
        cls.with_headers, cls.plain, cls.other = (s.__enter__() for s in cls.servers)

    @classmethod
    def tearDownClass(cls):
        for server in cls.servers:
            server.__exit__(None, None, None)
        shutil.rmtree(cls.folder, ignore_errors=True)


class HeadersTest(FramingCase):
    def test_serve_web_sends_the_headers(self):
        for path, kind in (("", "text/html"), ("pelora-page.js", "text/javascript"), ("pelora.wasm", "application/wasm"),
                           ("pelora.webmanifest", "application/manifest+json"),
                           ("service-worker.js", "text/javascript")):
            with self.subTest(path or "/"), urllib.request.urlopen(self.with_headers.url(path)) as response:
                headers = response.headers
                self.assertEqual(headers.get_content_type(), kind)
                policy = [d.strip().split() for d in headers["Content-Security-Policy"].split(";")]
                self.assertIn(["frame-ancestors", "'none'"], policy)
                self.assertIn(["script-src", "'self'", "'wasm-unsafe-eval'"], policy)
                self.assertEqual(headers["X-Frame-Options"], "DENY")


class FramedTest(FramingCase):
    def frame_state(self, browser):
        """What the framed document shows: the dialog, the refusal, or no
        document of the page at all (None)."""
        browser.driver.switch_to.default_content()
        frame = browser.driver.find_element("id", "frame")
        browser.driver.switch_to.frame(frame)
        try:
            return browser.js("const ready = !!document.getElementById('pelora-desktop'); if (!ready) return null;"
                              " return {dialog: !!document.querySelector('.pelora-window'),"
                              " refused: !document.getElementById('pelora-framed').hidden}")
        finally:
            browser.driver.switch_to.default_content()

    def test_framed(self):
        # name, the framing page's server, the framed page's server, what the frame shows
        rows = [
            ("by another origin, served with the headers", self.other, self.with_headers, None),
            ("by another origin, served without them", self.other, self.plain, {"dialog": False, "refused": True}),
            ("by its own origin, served without them", self.plain, self.plain, {"dialog": True, "refused": False}),
        ]
        for name, framing, framed, expected in rows:
            with self.subTest(name):
                browser = Browser(1, "en-US")
                try:
                    browser.driver.get(framing.url("frame.html?src=" + framed.url()))
                    if expected is None:
                        # The browser refuses the frame: the console says
                        # why, and no document of the page is in it.
                        wait_until(lambda: any("frame-ancestors" in m["message"] for m in browser.console()),
                                   "the browser's refusal")
                        self.assertIsNone(self.frame_state(browser))
                        continue
                    state = wait_until(lambda: (s := self.frame_state(browser)) and (s["dialog"] or s["refused"])
                                       and s, "the framed page's start")
                    self.assertEqual(state, expected)
                    if state["refused"]:
                        # A click where the dialog's OK would be does nothing.
                        frame = browser.driver.find_element("id", "frame")
                        browser.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                            "type": "mousePressed", "x": 60, "y": 40, "button": "left", "clickCount": 1})
                        browser.driver.execute_cdp_cmd("Input.dispatchMouseEvent", {
                            "type": "mouseReleased", "x": 60, "y": 40, "button": "left", "clickCount": 1})
                        self.assertEqual(self.frame_state(browser), expected)
                        self.assertTrue(frame.is_displayed())
                    self.assertEqual([m for m in browser.console() if m["level"] not in ("INFO", "DEBUG")], [])
                finally:
                    browser.close()


if __name__ == "__main__":
    unittest.main()
