"""The harnesses' facts against their values as written down. Every harness
takes the margins, the colours and the picture from pelora_facts, so a change
to one of them in the program would pass unseen: here it fails, and whoever
made it says so by changing this table too."""

import unittest

import pelora_facts


class ValuesTest(unittest.TestCase):
    def test_values_as_written_down(self):
        rows = [
            ("picture size", pelora_facts.IMAGE_SIZE, 512),
            ("margins left, top, right, bottom",
             (pelora_facts.MARGIN_LEFT, pelora_facts.MARGIN_TOP, pelora_facts.MARGIN_RIGHT,
              pelora_facts.MARGIN_BOTTOM), (120, 10, 10, 10)),
            ("triangle colour", pelora_facts.TRIANGLE_COLOUR, (255, 230, 127)),
            ("background colour", pelora_facts.BACKGROUND_COLOUR, (63, 102, 127)),
            ("triangle pixels", pelora_facts.TRIANGLE_PIXELS, 25868),
            ("render dialog", (pelora_facts.RENDER_DIALOG.caption, pelora_facts.RENDER_DIALOG.width,
                               pelora_facts.RENDER_DIALOG.height), ("Pelora", 326, 273)),
            ("buttons", [b.text for b in pelora_facts.RENDER_DIALOG.buttons()], ["OK", "ｷｬﾝｾﾙ", "Render"]),
            ("Render's id", pelora_facts.RENDER_DIALOG.control(pelora_facts.IDC_RENDER).text, "Render"),
            ("About box", (pelora_facts.ABOUT_BOX.caption, pelora_facts.ABOUT_BOX.width,
                           pelora_facts.ABOUT_BOX.height), ("Peloraのﾊﾞｰｼﾞｮﾝ情報", 235, 55)),
            ("About command", pelora_facts.IDM_ABOUTBOX, 0x0010),
        ]
        for name, actual, expected in rows:
            with self.subTest(name):
                self.assertEqual(actual, expected)


if __name__ == "__main__":
    unittest.main()
