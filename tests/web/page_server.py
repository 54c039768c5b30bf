"""The project's own server for the page, scripts/serve-web, on a port the
system picks (it prints its address first), for the tests of what it
sends and of what the page does with it."""

import os
import subprocess
import sys

SERVE_WEB = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts", "serve-web")


class PageServer:
    """scripts/serve-web for one folder, on a free port of 127.0.0.1."""

    def __init__(self, folder):
        self.folder = folder
        self.process = None
        self.address = None

    def __enter__(self):
        # Its errors (a connection the browser drops) are of no interest,
        # and unread they could fill a pipe and stop it.
        self.process = subprocess.Popen([sys.executable, SERVE_WEB, "0", self.folder],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        line = self.process.stdout.readline()
        if not line.startswith("Pelora: http://"):
            self.__exit__()
            raise AssertionError(f"scripts/serve-web did not start: {line!r}")
        self.address = line.split(" ", 1)[1].strip()
        return self

    def __exit__(self, *exc):
        self.process.kill()
        self.process.wait()
        self.process.stdout.close()

    def url(self, path=""):
        return self.address + path
