"""What a user meets when pelora.exe cannot run: a message box that says
why and exit status 1, never a crash dialog."""

import os
import unittest

from pelora_facts import IDR_APPICON, RENDER_DIALOG
from wine_program import WineProgram, crash_windows, wine


class FaultTest(unittest.TestCase):
    def test_missing_resources_are_named_in_a_message_box(self):
        app = WineProgram(exe=os.environ["PELORA_NORES_EXE"])
        self.addCleanup(app.close)
        texts = [c.text for c in app.controls() if c.cls.lower() == "static"]
        self.assertTrue(any("missing" in t and f"resource {IDR_APPICON}" in t for t in texts),
                        f"the message box says {texts!r}")
        self.assertEqual(app.window.caption, RENDER_DIALOG.caption)
        app.wait_focus()
        app.display.key("Return")
        self.assertEqual(app.wait_exit(5.0), 1)
        self.assertEqual(crash_windows(), [])

    def test_no_window_without_a_display_gives_status_1(self):
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        done = wine([os.environ["PELORA_EXE"]], timeout=60, env=env)
        self.assertEqual(done.returncode, 1, done.stderr.decode(errors="replace")[-500:])
        self.assertEqual(crash_windows(), [])


if __name__ == "__main__":
    unittest.main()
