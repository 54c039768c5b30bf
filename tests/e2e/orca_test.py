"""What Orca, the screen reader, says of the running program, checked in its
own log: a blind user's way through the render dialog by keyboard (Tab,
Tab, Space on "Render", Space again, the window menu to the About box and
back), in English and in Japanese.

Each test runs in an OrcaSession (Xvfb, openbox, the accessibility bus,
speech-dispatcher into a null audio output, Orca) inside a private D-Bus
session (dbus-run-session). This process reads the About box's texts
through AT-SPI, as any screen reader would, to know what Orca is to say."""

import datetime
import os
import time
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from accessibility_test import ProgramOnTheBus, children  # noqa: E402
from orca_session import OrcaSession, seconds_of_day  # noqa: E402
from pelora_app import PeloraApp  # noqa: E402
from pelora_facts import (ABOUT_BOX, IDC_RENDER, IDCANCEL, IDS_PICTURE_PATTERN, IDS_PICTURE_SCENE,  # noqa: E402
                          IDS_PICTURE_SCENE_DESCRIPTION, RENDER_DIALOG, STRINGS, STRINGS_EN)
from x_session import WAIT_SCALE  # noqa: E402

MAIN_CAPTION = RENDER_DIALOG.caption
ABOUT_CAPTION = ABOUT_BOX.caption
CANCEL = RENDER_DIALOG.control(IDCANCEL).text
RENDER = RENDER_DIALOG.control(IDC_RENDER).text

KEY_PAUSE = 2.5 * WAIT_SCALE  # seconds between keys: Orca speaks each one's result first


class OrcaTest(unittest.TestCase, ProgramOnTheBus):
    def walk_through(self, locale):
        """Runs the program under Orca in `locale` and takes the keyboard
        walk; returns what Orca said in each step, {step: [utterance]}, and
        the About box's texts as AT-SPI gives them."""
        env = {"LANG": locale, "LC_ALL": locale}
        with OrcaSession(locales=(locale,)) as session:
            session.start_orca(env=env)
            # Orca turns the desktop's accessibility setting on through
            # dconf: in the session's home, never the caller's.
            self.assertTrue(os.path.exists(os.path.join(session.env["XDG_CONFIG_HOME"], "dconf", "user")),
                            "Orca's settings were not written in the session's home")
            time.sleep(KEY_PAUSE)  # its greeting
            steps = [("start", datetime.datetime.now())]
            app = PeloraApp(session, env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            time.sleep(KEY_PAUSE)
            about_texts = None
            for step, key in [("tab", "Tab"), ("tab again", "Tab"), ("render", "space"), ("render again", "space"),
                              ("menu", "shift+F10"), ("menu item", "Down"), ("about", "Return"),
                              ("back", "Return")]:
                steps.append((step, datetime.datetime.now()))
                session.run(["xdotool", "key", "--clearmodifiers", key])
                time.sleep(KEY_PAUSE)
                if step == "render":
                    self.assertTrue(self.focused_button_is(app, RENDER), "the focus left Render")
                if step == "about":
                    app.wait_window(ABOUT_CAPTION)
                    about_texts = self.about_texts(app)
            app.check_alive()
            session.stop_orca()
            said = session.speech()
        bounds = [seconds_of_day(at) for _, at in steps] + [float("inf")]
        heard = {}
        for i, (step, _) in enumerate(steps):
            heard[step] = [text for at, text in said if bounds[i] <= at < bounds[i + 1]]
        return heard, about_texts

    def dialog(self, app, caption):
        return self.find_dialog(self.find_application(app), caption)

    def focused_button_is(self, app, caption):
        buttons = [c for c in children(self.dialog(app, MAIN_CAPTION)) if c.get_role_name() == "push button"]
        focused = [b.get_name() for b in buttons if b.get_state_set().contains(Atspi.StateType.FOCUSED)]
        return focused == [caption]

    def about_texts(self, app):
        about = self.dialog(app, ABOUT_CAPTION)
        return [c.get_name() for c in children(about) if c.get_role_name() == "label" and c.get_name()]

    def check_walk(self, locale, strings):
        heard, about_texts = self.walk_through(locale)
        everything = [text for step in heard.values() for text in step]
        scene = strings[IDS_PICTURE_SCENE]
        scene_description = strings[IDS_PICTURE_SCENE_DESCRIPTION]
        pattern = strings[IDS_PICTURE_PATTERN]
        with self.subTest("the dialog comes up, the buttons one by one"):
            self.assertTrue(any(MAIN_CAPTION in t for t in heard["start"]), heard["start"])
            self.assertTrue(any(CANCEL in t for t in heard["tab"]), heard["tab"])
            self.assertTrue(any(RENDER in t for t in heard["tab again"]), heard["tab again"])
        with self.subTest("the new picture is said once, after Render, with its description"):
            self.assertEqual([t for t in everything if scene in t and scene_description not in t],
                             [t for t in heard["render"] if scene in t and scene_description not in t])
            named = [t for t in heard["render"] if scene in t and scene_description not in t]
            self.assertEqual(len(named), 1, heard["render"])
            described = [t for t in heard["render"] if scene_description in t]
            self.assertEqual(len(described), 1, heard["render"])
            self.assertGreater(heard["render"].index(described[0]), heard["render"].index(named[0]))
            self.assertFalse(any(pattern in t for t in everything), "the test pattern was announced")
        with self.subTest("a second Render changes nothing and says nothing of it"):
            self.assertFalse(any(scene in t or scene_description in t for t in heard["render again"]),
                             heard["render again"])
        with self.subTest("the About box's texts as it opens, once"):
            self.assertTrue(about_texts, "the About box has no texts")
            opened = [t for t in heard["about"] if ABOUT_CAPTION in t]
            self.assertEqual(len(opened), 1, heard["about"])
            for text in about_texts:
                self.assertIn(text, opened[0])
            self.assertFalse(any(ABOUT_CAPTION in t for t in heard["back"]), heard["back"])
            self.assertTrue(any(MAIN_CAPTION in t for t in heard["back"]), heard["back"])
        for step, texts in heard.items():
            with self.subTest("nothing said twice", step=step):
                self.assertEqual(sorted(set(texts)), sorted(texts), texts)

    def test_english(self):
        self.check_walk("en_US.UTF-8", STRINGS_EN)

    def test_japanese(self):
        self.check_walk("ja_JP.UTF-8", STRINGS)


if __name__ == "__main__":
    unittest.main()
