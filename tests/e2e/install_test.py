"""`cmake --install` into a fresh prefix: the program, a valid desktop entry
that starts it, and the hicolor theme icons at their sizes."""

import os
import struct
import subprocess
import tempfile
import unittest

ENTRY = "share/applications/io.github.pelora.Pelora.desktop"
ICONS = {16: "share/icons/hicolor/16x16/apps/pelora.png",
         32: "share/icons/hicolor/32x32/apps/pelora.png"}


def png_size(path):
    """(width, height) from a PNG file's header chunk."""
    with open(path, "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or head[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG file")
    return struct.unpack(">II", head[16:24])


def desktop_entry(path):
    """The keys of the [Desktop Entry] group."""
    keys = {}
    group = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line.startswith("["):
                group = line
            elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
                key, value = line.split("=", 1)
                keys[key.strip()] = value.strip()
    return keys


class InstallTest(unittest.TestCase):
    def test_install_into_prefix(self):
        with tempfile.TemporaryDirectory(prefix="pelora-install-") as prefix:
            done = subprocess.run([os.environ["CMAKE_COMMAND"], "--install", os.environ["PELORA_BUILD_DIR"],
                                   "--prefix", prefix], stdin=subprocess.DEVNULL, capture_output=True,
                                  text=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout + done.stderr)

            program = os.path.join(prefix, "bin", "pelora")
            self.assertTrue(os.path.isfile(program) and os.access(program, os.X_OK),
                            "bin/pelora is not an executable file")

            entry = os.path.join(prefix, ENTRY)
            self.assertTrue(os.path.isfile(entry), f"{ENTRY} is missing")
            check = subprocess.run(["desktop-file-validate", entry], stdin=subprocess.DEVNULL,
                                   capture_output=True, text=True, timeout=60)
            self.assertEqual((check.returncode, check.stdout + check.stderr), (0, ""),
                             "desktop-file-validate finds fault with the entry")
            keys = desktop_entry(entry)
            for key, value in {"Type": "Application", "Name": "Pelora", "Exec": "pelora",
                               "Icon": "pelora", "Categories": "Graphics;"}.items():
                with self.subTest(key=key):
                    self.assertEqual(keys.get(key), value)

            for size, icon in ICONS.items():
                with self.subTest(icon=icon):
                    path = os.path.join(prefix, icon)
                    self.assertTrue(os.path.isfile(path), f"{icon} is missing")
                    self.assertEqual(png_size(path), (size, size))


if __name__ == "__main__":
    unittest.main()
