"""What Orca, the screen reader, says of the page: the desktop's keyboard
walk (tests/e2e/orca_test.py) taken in a real Chromium, not headless, on
the Orca session's own display with its accessibility on, in English and in
Japanese (the browser's language by its preferences, Orca's by the
locale). The page must be heard as the desktop is: the buttons and the menu
in the listener's language, Render's news once, its name before its
description, the About box's lines as it opens, nothing as it closes.

Run inside a private D-Bus session (dbus-run-session), as the desktop's
Orca tests are."""

import gettext
import os
import unittest

from browser import Browser, StaticServer, wait_until
from orca_session import OrcaSession
from orca_test import ABOUT_ITEM, CANCEL, CLOSE_ITEM, MAIN_CAPTION, keyboard_walk, spoken
from pelora_facts import (ABOUT_BOX, IDS_PICTURE_PATTERN, IDS_PICTURE_SCENE, IDS_PICTURE_SCENE_DESCRIPTION,
                          IDS_SPOKEN_ABOUT_MENU, IDS_SPOKEN_CANCEL, IDS_SPOKEN_CLOSE, STRINGS, STRINGS_EN)

WEB_DIR = os.environ["PELORA_WEB_DIR"]
ABOUT_LINES = [c.text for c in ABOUT_BOX.controls if c.kind == "text"]


class OrcaPageTest(unittest.TestCase):
    def walk_through(self, locale, language, strings):
        """Loads the page under Orca and takes the walk, each key once Orca
        has said what the one before brought; returns {step: [utterance]}."""
        env = {"LANG": locale, "LC_ALL": locale}
        # Orca's own words for its focus mode, in its language.
        focus_mode = gettext.translation("orca", languages=[locale.split(".")[0]], fallback=True).gettext("Focus mode")
        # Orca reads the menu through, then its current item, and then
        # leaves browse mode, whose arrow keys are its own.
        walk = keyboard_walk(strings, lambda t: focus_mode in t, lambda t: ABOUT_LINES[-1] in t)
        with StaticServer(WEB_DIR) as server, OrcaSession(locales=(locale,)) as session:
            # Orca reads a page aloud as it loads (say all) and, as a key
            # stops it, leaves the focus where it stopped: the walk starts
            # from the page's own focus instead.
            session.start_orca(env=env, settings={"sayAllOnLoad": False})
            starts = [("start", len(session.speech()))]
            # The page as its own window, opened with the keyboard's focus in
            # it, as a user's click on a link opens it.
            browser = Browser(1, language, display_env=dict(session.env, **env), args=(f"--app={server.url()}",))
            try:
                # The page loaded, as Orca says ("Finished loading Pelora."),
                # and the dialog up with the focus on its first button.
                session.wait_said(starts[0][1], lambda t: MAIN_CAPTION in t, "the page loaded")
                wait_until(lambda: browser.js("return document.hasFocus() &&"
                                              " document.activeElement.matches('.pelora-button')"), "the dialog")
                for step, key, heard in walk:
                    starts.append((step, len(session.speech())))
                    session.run(["xdotool", "key", "--clearmodifiers", key])
                    if heard:
                        session.wait_said(starts[-1][1], heard, f"what {key} brings ({step})")
            finally:
                browser.close()
            session.stop_orca()
            said = [text for _, text in session.speech()]
        bounds = [start for _, start in starts] + [len(said)]
        return {step: said[bounds[i]:bounds[i + 1]] for i, (step, _) in enumerate(starts)}

    def check_walk(self, locale, language, strings):
        heard = self.walk_through(locale, language, strings)
        everything = [text for step in heard.values() for text in step]
        scene, description = strings[IDS_PICTURE_SCENE], strings[IDS_PICTURE_SCENE_DESCRIPTION]
        with self.subTest("each caption written in Japanese in the listener's language"):
            for step, words in [("tab", spoken(strings, IDS_SPOKEN_CANCEL, CANCEL)),
                                ("menu", spoken(strings, IDS_SPOKEN_CLOSE, CLOSE_ITEM)),
                                ("menu item", spoken(strings, IDS_SPOKEN_ABOUT_MENU, ABOUT_ITEM))]:
                for word in words:
                    self.assertIn(word, " ".join(heard[step]), step)
        with self.subTest("Render's news once, the name before the description"):
            said = " ".join(heard["render"])
            self.assertEqual(said.count(scene), 1, heard["render"])
            self.assertEqual(said.count(description), 1, heard["render"])
            self.assertLess(said.index(scene), said.index(description))
            self.assertEqual([t for t in everything if scene in t or description in t],
                             [t for t in heard["render"] if scene in t or description in t], "said elsewhere")
            self.assertFalse(any(strings[IDS_PICTURE_PATTERN] in t for t in everything), "the pattern announced")
        with self.subTest("the About box's lines as it opens, nothing as it closes"):
            for line in ABOUT_LINES:
                self.assertIn(line, " ".join(heard["about"]))
            self.assertFalse(any(line in t for t in heard["back"] for line in ABOUT_LINES), heard["back"])
        # (Orca reads a page's menu through as it opens, its first item with
        # the rest, then that item again as the focus: not the page's doing.)
        for step, texts in heard.items():
            if step == "menu":
                continue
            with self.subTest("nothing said twice", step=step):
                self.assertEqual(sorted(set(texts)), sorted(texts), texts)

    def test_english(self):
        self.check_walk("en_US.UTF-8", "en-US", STRINGS_EN)

    def test_japanese(self):
        self.check_walk("ja_JP.UTF-8", "ja", STRINGS)


if __name__ == "__main__":
    unittest.main()
