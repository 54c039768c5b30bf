"""`cmake --install` into a fresh prefix: the program, a valid desktop entry
that starts it, and the hicolor theme icons at their sizes, the same bytes
as a second drawing from the design gives."""

import os
import struct
import subprocess
import tempfile
import unittest

ENTRY = "share/applications/io.github.pelora.Pelora.desktop"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)
ICONS = {size: f"share/icons/hicolor/{size}x{size}/apps/pelora.png" for size in ICON_SIZES}
SCALABLE_ICON = "share/icons/hicolor/scalable/apps/pelora.svg"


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
                    # Drawn again from the installed design: the same bytes.
                    again = subprocess.run(["rsvg-convert", "--width", str(size), "--height", str(size),
                                            os.path.join(prefix, SCALABLE_ICON)], stdin=subprocess.DEVNULL,
                                           capture_output=True, timeout=60)
                    self.assertEqual(again.returncode, 0, again.stderr)
                    with open(path, "rb") as f:
                        self.assertTrue(f.read() == again.stdout, "not the same bytes when drawn again")
            with open(os.path.join(prefix, SCALABLE_ICON), encoding="utf-8") as f:
                self.assertIn("<svg", f.read())


if __name__ == "__main__":
    unittest.main()
