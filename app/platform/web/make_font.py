#!/usr/bin/env python3
"""Cuts the dialog font down to the glyphs of the given texts and writes it
as a WOFF file under another name, as the font's licence asks of a changed
font (IPA Font License, Article 3.1 (4)).

  make_font.py SOURCE.ttf OUTPUT.woff METRICS.json TEXT_FILE...

The letters A-Z and a-z are always kept: the dialogs are laid out by their
average width. METRICS.json gets the font's em and its ascent and descent
in font units (make_page_script.py puts them in the page's script), from which the page takes a line's height as the
desktop's font engine gives it (each rounded up to a whole pixel), which a
browser's text metrics round otherwise. The output depends on its inputs
alone (no time stamp).
"""

import json
import string
import sys

from fontTools import subset
from fontTools.ttLib import TTFont

FAMILY = "Pelora Dialog Gothic"
POSTSCRIPT_NAME = "PeloraDialogGothic"


def main(argv):
    if len(argv) < 5:
        sys.stderr.write(__doc__)
        return 2
    source, output, metrics_path, text_files = argv[1], argv[2], argv[3], argv[4:]
    text = string.ascii_letters + string.digits
    for path in text_files:
        with open(path, encoding="utf-8") as f:
            text += f.read()
    chars = sorted(set(c for c in text if c.isprintable() or c == " "))

    options = subset.Options()
    options.flavor = "woff"
    options.name_IDs = []          # the old names go; the new ones are set below
    options.notdef_outline = True
    font = TTFont(source, recalcTimestamp=False)
    subsetter = subset.Subsetter(options)
    subsetter.populate(text="".join(chars))
    subsetter.subset(font)

    names = font["name"]
    for name_id, value in ((1, FAMILY), (2, "Regular"), (3, f"{POSTSCRIPT_NAME}-subset"), (4, FAMILY),
                           (6, POSTSCRIPT_NAME)):
        names.setName(value, name_id, 3, 1, 0x409)
    font.flavor = "woff"
    font.save(output, reorderTables=True)

    metrics = {"unitsPerEm": font["head"].unitsPerEm, "ascent": font["hhea"].ascent,
               "descent": -font["hhea"].descent}
    with open(metrics_path, "w", encoding="utf-8") as f:
        json.dump(metrics, f, sort_keys=True)
        f.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
