#!/usr/bin/env python3
"""Writes the page's service worker: its source with the page's files and
the build's hash put in.

  make_worker.py SOURCE.js PAGE_FOLDER

The worker goes into PAGE_FOLDER under SOURCE's name and lists every other
file there (sorted, relative, "/"-separated); the build's hash is SHA-256 of
their names and contents. The file is rewritten only when it changes, and
depends on its inputs alone.
"""

import hashlib
import json
import os
import sys

sys.dont_write_bytecode = True  # nothing written beside the sources
from written_file import write_if_changed  # noqa: E402


def page_files(folder, worker):
    files = []
    for root, dirs, names in os.walk(folder):
        dirs.sort()
        for name in sorted(names):
            path = os.path.relpath(os.path.join(root, name), folder).replace(os.sep, "/")
            if path != worker:
                files.append(path)
    return files


def main(argv):
    if len(argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    source, folder = argv[1], argv[2]
    worker = os.path.basename(source)
    files = page_files(folder, worker)
    digest = hashlib.sha256()
    for path in files:
        with open(os.path.join(folder, path), "rb") as f:
            content = f.read()
        digest.update(f"{path}\0{len(content)}\0".encode("utf-8"))
        digest.update(content)
    with open(source, encoding="utf-8") as f:
        text = f.read()
    text = text.replace("@PELORA_WEB_BUILD@", digest.hexdigest()[:16])
    text = text.replace("@PELORA_WEB_FILES@", ", ".join(json.dumps(path) for path in files))
    output = os.path.join(folder, worker)
    write_if_changed(output, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
