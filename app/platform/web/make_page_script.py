#!/usr/bin/env python3
"""Writes the page's script, pelora-page.js: its scripts one after the
other, in the order given, with the dialog font's metrics before them, so
that the page asks for one file where it would ask for each (the start
waits for the last of them, and every file is a request of its own).

  make_page_script.py OUTPUT.js METRICS.json SCRIPT.js...

Every script is strict ("use strict" at its top) and declares its globals
at its top level, as the page's separate scripts did; the file opens with
the directive, which holds for all of them. The metrics (make_font.py) are
the constant PeloraFontMetrics. The file is rewritten only when it changes.
"""

import json
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from written_file import write_if_changed  # noqa: E402


def main(argv):
    if len(argv) < 4:
        sys.stderr.write(__doc__)
        return 2
    output, metrics_path, scripts = argv[1], argv[2], argv[3:]
    with open(metrics_path, encoding="utf-8") as f:
        metrics = json.load(f)
    parts = [
        "// The page's scripts in one file, made by make_page_script.py from "
        + ", ".join(os.path.basename(path) for path in scripts) + ".\n",
        '"use strict";\n\n',
        "// The dialog font's em, ascent and descent in font units (make_font.py).\n",
        f"const PeloraFontMetrics = {json.dumps(metrics, sort_keys=True)};\n",
    ]
    for path in scripts:
        with open(path, encoding="utf-8") as f:
            parts.append(f"\n// --- {os.path.basename(path)}\n\n" + f.read())
    text = "".join(parts)
    write_if_changed(output, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
