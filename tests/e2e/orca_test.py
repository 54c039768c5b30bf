"""What Orca, the screen reader, says of the running program, checked in its
own log: a blind user's way through the render dialog by keyboard (Tab,
Tab, Space on "Render", Space again, the window menu to the About box and
back), in English and in Japanese.

Each test runs in an OrcaSession (Xvfb, openbox, the accessibility bus,
speech-dispatcher into a null audio output, Orca) inside a private D-Bus
session (dbus-run-session). This process reads the About box's texts
through AT-SPI, as any screen reader would, to know what Orca is to say."""

import os
import unittest

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from accessibility_test import ProgramOnTheBus, children  # noqa: E402
from orca_session import OrcaSession  # noqa: E402
from pelora_app import PeloraApp  # noqa: E402
from pelora_facts import (ABOUT_BOX, IDC_RENDER, IDCANCEL, IDS_ABOUTBOX, IDS_PICTURE_PATTERN,  # noqa: E402
                          IDS_PICTURE_SCENE, IDS_PICTURE_SCENE_DESCRIPTION, IDS_SPOKEN_ABOUT_MENU,
                          IDS_SPOKEN_ABOUT_TITLE, IDS_SPOKEN_CANCEL, IDS_SPOKEN_CLOSE, RENDER_DIALOG, STRINGS,
                          STRINGS_EN)

MAIN_CAPTION = RENDER_DIALOG.caption
ABOUT_CAPTION = ABOUT_BOX.caption
CANCEL = RENDER_DIALOG.control(IDCANCEL).text
RENDER = RENDER_DIALOG.control(IDC_RENDER).text
CLOSE_ITEM = "閉じる(C)"  # the window menu's own item, its access key's marker gone
ABOUT_ITEM = STRINGS[IDS_ABOUTBOX].replace("&", "")


def spoken(strings, id, caption):
    """What Orca is to say for a caption written in Japanese: the caption
    and, in English, its English words; in Japanese the words spaced for
    speech where the string table has them."""
    if strings is STRINGS:
        return [strings[id] or caption]
    return [caption, strings[id]]


def keyboard_walk(strings, menu_heard, about_heard):
    """The walk by keyboard, the desktop's and the page's: each step's name,
    its key and what tells that Orca has said what the key brings (None:
    the next step's words tell, as Orca speaks in order); menu_heard and
    about_heard for the window menu's opening and the About box's. Where a
    caption has words of the listener's language, Orca says them after the
    caption, so a step is over once the last of them is said: the next key
    sooner would cut them off."""
    last = lambda id, caption: spoken(strings, id, caption)[-1]  # noqa: E731
    return [("tab", "Tab", lambda t: last(IDS_SPOKEN_CANCEL, CANCEL) in t),
            ("tab again", "Tab", lambda t: RENDER in t),
            ("render", "space", lambda t: strings[IDS_PICTURE_SCENE_DESCRIPTION] in t),
            ("render again", "space", None),
            ("menu", "shift+F10", menu_heard),
            ("menu item", "Down", lambda t: last(IDS_SPOKEN_ABOUT_MENU, ABOUT_ITEM) in t),
            ("about", "Return", about_heard),
            ("back", "Return", lambda t: RENDER in t)]


class OrcaTest(unittest.TestCase, ProgramOnTheBus):
    def walk_through(self, env, strings):
        """Runs the program under Orca in `locale` and takes the keyboard
        walk, each key once Orca has said what the one before brought;
        returns what Orca said in each step, {step: [utterance]}, and the
        About box's texts as AT-SPI gives them."""
        about_title = spoken(strings, IDS_SPOKEN_ABOUT_TITLE, ABOUT_CAPTION)[0]
        close = spoken(strings, IDS_SPOKEN_CLOSE, CLOSE_ITEM)[-1]
        about = spoken(strings, IDS_SPOKEN_ABOUT_TITLE, ABOUT_CAPTION)[-1]
        walk = keyboard_walk(strings, lambda t: close in t, lambda t: about in t)
        locales = {value for value in env.values() if "." in value}
        with OrcaSession(locales=tuple(sorted(locales))) as session:
            session.start_orca(env=env)
            # Orca turns the desktop's accessibility setting on through
            # dconf: in the session's home, never the caller's.
            self.assertTrue(os.path.exists(os.path.join(session.env["XDG_CONFIG_HOME"], "dconf", "user")),
                            "Orca's settings were not written in the session's home")
            starts = [("start", len(session.speech()))]
            app = PeloraApp(session, env=dict(env, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1"))
            session.wait_said(session.wait_said(starts[0][1], lambda t: MAIN_CAPTION in t, "the dialog"),
                              lambda t: "OK" in t, "the first button")
            about_texts = None
            for step, key, heard in walk:
                starts.append((step, len(session.speech())))
                session.run(["xdotool", "key", "--clearmodifiers", key])
                if heard:
                    session.wait_said(starts[-1][1], heard, f"what {key} brings ({step})")
                if step == "render":
                    self.assertTrue(self.focused_button_is(app, RENDER), "the focus left Render")
                if step == "about":
                    app.wait_window(ABOUT_CAPTION)
                    about_texts = self.about_texts(app, about_title)
            app.check_alive()
            session.stop_orca()
            said = [text for _, text in session.speech()]
        bounds = [start for _, start in starts] + [len(said)]
        heard = {step: said[bounds[i]:bounds[i + 1]] for i, (step, _) in enumerate(starts)}
        return heard, about_texts

    def dialog(self, app, caption):
        return self.find_dialog(self.find_application(app), caption)

    def focused_button_is(self, app, caption):
        buttons = [c for c in children(self.dialog(app, MAIN_CAPTION)) if c.get_role_name() == "push button"]
        focused = [b.get_name() for b in buttons if b.get_state_set().contains(Atspi.StateType.FOCUSED)]
        return focused == [caption]

    def about_texts(self, app, title):
        about = self.dialog(app, title)
        return [c.get_name() for c in children(about) if c.get_role_name() == "label" and c.get_name()]

    def check_walk(self, env, strings):
        """The walk in the environment `env` (locale variables; "" for one
        unset), where the program's texts are to come from `strings`."""
        heard, about_texts = self.walk_through(env, strings)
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
        with self.subTest("each caption written in Japanese in the listener's language"):
            for step, words in [("tab", spoken(strings, IDS_SPOKEN_CANCEL, CANCEL)),
                                ("menu", spoken(strings, IDS_SPOKEN_CLOSE, CLOSE_ITEM)),
                                ("menu item", spoken(strings, IDS_SPOKEN_ABOUT_MENU, ABOUT_ITEM)),
                                ("about", spoken(strings, IDS_SPOKEN_ABOUT_TITLE, ABOUT_CAPTION))]:
                said = " ".join(heard[step])
                for word in words:
                    self.assertIn(word, said, step)
        about_title = spoken(strings, IDS_SPOKEN_ABOUT_TITLE, ABOUT_CAPTION)[0]
        with self.subTest("the About box's texts as it opens, once"):
            self.assertTrue(about_texts, "the About box has no texts")
            opened = [t for t in heard["about"] if about_title in t]
            self.assertEqual(len(opened), 1, heard["about"])
            for text in about_texts:
                self.assertIn(text, opened[0])
            self.assertFalse(any(about_title in t for t in heard["back"]), heard["back"])
            self.assertTrue(any(MAIN_CAPTION in t for t in heard["back"]), heard["back"])
        for step, texts in heard.items():
            with self.subTest("nothing said twice", step=step):
                self.assertEqual(sorted(set(texts)), sorted(texts), texts)

    def test_english(self):
        self.check_walk({"LANG": "en_US.UTF-8", "LC_ALL": "en_US.UTF-8"}, STRINGS_EN)

    def test_japanese(self):
        self.check_walk({"LANG": "ja_JP.UTF-8", "LC_ALL": "ja_JP.UTF-8"}, STRINGS)

    # The language of Orca's voice decides, not that of its own words: with
    # Japanese messages and an English locale it speaks Japanese words in
    # an English voice, which must be given English; with LANGUAGE alone, a
    # Japanese voice.
    def test_japanese_messages_english_voice(self):
        self.check_walk({"LANG": "en_US.UTF-8", "LC_MESSAGES": "ja_JP.UTF-8", "LC_ALL": ""}, STRINGS_EN)

    def test_language_alone(self):
        self.check_walk({"LANGUAGE": "ja", "LANG": "", "LC_ALL": "", "LC_CTYPE": "", "LC_MESSAGES": ""}, STRINGS)


if __name__ == "__main__":
    unittest.main()
