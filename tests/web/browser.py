"""The page in headless Chromium: a static server on a free port of
127.0.0.1 for the built page, a browser with a user-data folder of its own
at a given device pixel ratio, driven through chromedriver, and what the
tests read back from it (the canvas's pixels, the accessibility tree, the
console)."""

import base64
import functools
import http.server
import os
import shutil
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

CHROMIUM = "/usr/lib/chromium/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT = 20  # seconds any one thing the page does may take, at most


def wait_until(condition, what, timeout=WAIT):
    """condition()'s value once it is true; fails after timeout seconds."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out waiting for {what}")
        time.sleep(0.02)


class StaticServer:
    """A static server for one folder on 127.0.0.1, in a thread of the test,
    with any further headers on every response. It binds port 0, so the
    system picks a free port and the server holds it from the start: no
    other process can take it in between."""

    class _QuietHandler(http.server.SimpleHTTPRequestHandler):
        headers_to_send = {}

        def end_headers(self):
            for name, value in self.headers_to_send.items():
                self.send_header(name, value)
            super().end_headers()

        def log_message(self, *args):
            pass

    def __init__(self, folder, headers=None):
        handler_class = type("Handler", (self._QuietHandler,), {"headers_to_send": dict(headers or {})})
        handler = functools.partial(handler_class, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.server.shutdown()
        self.thread.join()
        self.server.server_close()

    def url(self, path=""):
        return f"http://127.0.0.1:{self.port}/{path}"


class Browser:
    """Headless Chromium at a device pixel ratio, in a language (a tag such
    as "en-US", what the browser tells pages), with its own profile and any
    further switches in `args`; with `display_env`, the environment of a
    display session (DISPLAY and the like), a real window on that display
    instead."""

    def __init__(self, ratio, language, width=1000, height=800, before_load=None, args=(), display_env=None):
        self.ratio = ratio
        self.profile = tempfile.mkdtemp(prefix="pelora-web-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        headless = () if display_env else ("--headless=new",)
        for arg in (*headless, "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    f"--force-device-scale-factor={ratio}", f"--window-size={width},{height}",
                    f"--user-data-dir={self.profile}", "--force-renderer-accessibility",
                    "--autoplay-policy=no-user-gesture-required", f"--lang={language}", *args):
            options.add_argument(arg)
        # The user's languages, first the one navigator.language gives.
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
        options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
        # Whatever the browser, its audio and its settings write besides the
        # profile (crash reports, the sound server's cookie, dconf) stays in
        # the folder too, not in the user's home or /tmp.
        home = os.path.join(self.profile, "home")
        runtime = os.path.join(self.profile, "runtime")
        for folder in (home, runtime):
            os.mkdir(folder, 0o700)
        env = dict(display_env or os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config"),
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), XDG_RUNTIME_DIR=runtime, TMPDIR=runtime)
        service = Service(CHROMEDRIVER, log_path=os.devnull, env=env)
        try:
            self.driver = webdriver.Chrome(service=service, options=options)
        except Exception:
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(WAIT)
        if before_load:
            self.driver.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": before_load})

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def console(self):
        """The console's messages since the last call."""
        return self.driver.get_log("browser")

    def canvas_pixels(self, selector=".pelora-canvas"):
        """The canvas's size and its pixels as R, G, B bytes."""
        width, height, data = self.js("""
            // Read through a copy made for reading, so that the page's canvas
            // stays as the page made it (and Chromium has no advice to log).
            const canvas = document.querySelector(arguments[0]);
            const copy = new OffscreenCanvas(canvas.width, canvas.height).getContext('2d', {willReadFrequently: true});
            copy.drawImage(canvas, 0, 0);
            const rgba = copy.getImageData(0, 0, canvas.width, canvas.height).data;
            const rgb = new Uint8Array(rgba.length / 4 * 3);
            for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
              rgb[j] = rgba[i]; rgb[j + 1] = rgba[i + 1]; rgb[j + 2] = rgba[i + 2];
            }
            let text = '';
            for (let i = 0; i < rgb.length; i += 0x8000) {
              text += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            }
            return [canvas.width, canvas.height, btoa(text)];""", selector)
        return width, height, base64.b64decode(data)

    def ax_tree(self):
        return self.driver.execute_cdp_cmd("Accessibility.getFullAXTree", {})["nodes"]

