"""The page installed and offline, served by scripts/serve-web from a copy
of the build the test may change: its manifest parses with no errors, its
service worker keeps exactly the page's own files, a new build replaces
them, and with the network gone and the server stopped a reload still
shows the dialog. (Nothing of another origin can be asked for under the
server's content security policy; the worker's own rule keeps none either.)"""

import json
import os
import shutil
import subprocess
import sys
import tempfile

from browser import Browser, wait_until
from page_server import PageServer
from web_test import WEB_DIR, PageCase, native_image

SOURCE = os.environ["PELORA_WEB_SOURCE"]  # app/platform/web, where the worker's source is
WORKER = "service-worker.js"

CACHED = """
const done = arguments[arguments.length - 1];
(async () => {
  const kept = {};
  for (const name of await caches.keys()) {
    kept[name] = (await (await caches.open(name)).keys()).map((request) => request.url);
  }
  return { controlled: !!navigator.serviceWorker.controller, kept };
})().then(done, (e) => done(String(e)));
"""


class OfflineTest(PageCase):
    @classmethod
    def setUpClass(cls):
        cls.pattern = native_image("--test-pattern")
        cls.folder = tempfile.mkdtemp(prefix="pelora-web-offline-")
        cls.page = os.path.join(cls.folder, "page")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def setUp(self):
        shutil.rmtree(self.page, ignore_errors=True)
        shutil.copytree(WEB_DIR, self.page)
        self.server = PageServer(self.page).__enter__()
        self.addCleanup(lambda: self.server.process.poll() is None and self.server.__exit__())
        self.browser = Browser(1, self.language)
        self.addCleanup(self.browser.close)
        self.load()

    def page_files(self):
        files = []
        for root, _, names in os.walk(self.page):
            for name in names:
                path = os.path.relpath(os.path.join(root, name), self.page).replace(os.sep, "/")
                if path != WORKER:
                    files.append(path)
        return files

    def kept(self):
        """The worker's caches once it controls the page and has kept every
        file of the page now in the folder, with the folder itself."""
        expected = {self.server.url(path) for path in ["", *self.page_files()]}

        def state():
            s = self.browser.driver.execute_async_script(CACHED)
            return s["controlled"] and len(s["kept"]) == 1 and set(*s["kept"].values()) == expected and s["kept"]
        return wait_until(state, "the worker's cache of the page's files")

    def new_build(self):
        """A build that differs in one file, with its worker written anew as
        the build writes it."""
        with open(os.path.join(self.page, "page.css"), "a", encoding="utf-8") as f:
            f.write("/* the next build */\n")
        subprocess.run([sys.executable, os.path.join(SOURCE, "make_worker.py"), os.path.join(SOURCE, WORKER),
                        self.page], check=True)

    def test_manifest_parses(self):
        manifest = self.browser.driver.execute_cdp_cmd("Page.getAppManifest", {})
        self.assertEqual(manifest["errors"], [])
        self.assertEqual(manifest["url"], self.server.url("pelora.webmanifest"))
        data = json.loads(manifest["data"])
        self.assertEqual((data["name"], data["display"], data["start_url"]), ("Pelora", "standalone", "./"))
        self.assertEqual(data["theme_color"], self.js("return document.querySelector('meta[name=theme-color]').content"))
        # Installable, once the worker controls the page.
        self.kept()
        self.assertEqual(self.browser.driver.execute_cdp_cmd("Page.getInstallabilityErrors", {})
                         ["installabilityErrors"], [])
        for icon in data["icons"]:
            with open(os.path.join(self.page, icon["src"]), "rb") as f:
                self.assertTrue(f.read().startswith(b"<?xml"), icon)

    def test_reload_offline(self):
        # Exactly the page's files, all of its own origin.
        first = self.kept()

        # A new build served: a reload brings its worker, which keeps the
        # new files under its own name and drops the old.
        self.new_build()
        self.browser.driver.refresh()
        self.load()
        second = wait_until(lambda: (k := self.kept()) != first and k, "the new build's cache")
        self.assertEqual(len(second), 1)

        # No network, and no server either: the reload shows the dialog,
        # with the new build's files.
        self.browser.driver.execute_cdp_cmd("Network.enable", {})
        self.browser.driver.execute_cdp_cmd("Network.emulateNetworkConditions", {
            "offline": True, "latency": 0, "downloadThroughput": -1, "uploadThroughput": -1})
        self.server.__exit__()
        self.browser.driver.refresh()
        self.load()
        self.assert_picture(self.pattern, "the start-up pattern offline")
        css = self.browser.driver.execute_async_script(
            "fetch('page.css').then((r) => r.text()).then(arguments[0], (e) => arguments[0](String(e)))")
        self.assertTrue(css.endswith("/* the next build */\n"), "the new build's files offline")
        # The browser says the network is gone, and nothing else.
        for message in self.browser.console():
            if message["level"] not in ("INFO", "DEBUG"):
                self.assertIn("ERR_INTERNET_DISCONNECTED", message["message"])

    def tearDown(self):
        pass  # each test checks its console


if __name__ == "__main__":
    import unittest
    unittest.main()
