"""The shipped Windows files as files: pelora.exe and pelora-render.exe
stripped and without a link time, the installer made again from the same
inputs giving the same bytes, and the installer's icon and version block."""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import pe_file

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(_HERE, "..", "..", "res"))
import png_rgba  # noqa: E402  (the build's PNG reader, which the icon packer uses)

ICON_SIZES = (16, 20, 24, 32, 40, 48, 64, 256)
RT_VERSION = 16


def version_strings(blob):
    """{key: text} of a version block's StringFileInfo tables."""
    found = {}

    def node(at):
        length, value_length, kind = struct.unpack_from("<HHH", blob, at)
        end = blob.index(b"\0\0", at + 6)
        while (end - at) % 2:
            end = blob.index(b"\0\0", end + 1)
        key = blob[at + 6:end].decode("utf-16-le")
        pos = (end + 2 + 3) & ~3
        if kind == 1 and value_length:  # text: a count of UTF-16 units, the terminator included
            found[key] = blob[pos:pos + 2 * value_length].decode("utf-16-le").rstrip("\0")
            return at + length
        pos = (pos + (value_length if kind == 0 else 2 * value_length) + 3) & ~3
        while pos < at + length:
            pos = (node(pos) + 3) & ~3
        return at + length

    node(0)
    return found


def bitmap_rows(image):
    """The RGBA rows, top first, of a 32-bit icon image stored as a bitmap."""
    size, width, height2, _, bits = struct.unpack_from("<IiiHH", image, 0)
    if bits != 32 or height2 != 2 * width:
        raise ValueError(f"a {width}x{height2 // 2} image of {bits} bits")
    stride = 4 * width
    rows = [image[size + y * stride:size + (y + 1) * stride] for y in range(width)]
    return [bytes(row[i + c] for i in range(0, stride, 4) for c in (2, 1, 0, 3)) for row in reversed(rows)]


class ProgramsTest(unittest.TestCase):
    def test_programs_carry_no_debug_info_and_no_link_time(self):
        for variable in ("PELORA_EXE", "PELORA_RENDER_EXE"):
            path = os.environ[variable]
            with self.subTest(os.path.basename(path)):
                image = pe_file.PeFile(path)
                self.assertEqual(image.timestamp, 0, "a link time in the COFF header")
                self.assertEqual((image.symbol_table, image.symbol_count), (0, 0), "a symbol table")
                names = [name for name, *_ in image.sections]
                self.assertEqual([n for n in names if n.startswith((".debug", "/"))], [], "debug sections")
                self.assertEqual(image.directory(pe_file.DEBUG_DIRECTORY), (0, 0), "a debug directory")


class InstallerTest(unittest.TestCase):
    def test_made_again_it_is_the_same_bytes(self):
        with open(os.environ["PELORA_INSTALLER_COMMAND"], encoding="utf-8") as f:
            command = [line for line in f.read().split("\n") if line]
        built = next(arg for arg in command if arg.startswith("-DOUTFILE="))[len("-DOUTFILE="):]
        with tempfile.TemporaryDirectory(prefix="pelora-setup-") as tmp:
            again = os.path.join(tmp, os.path.basename(built))
            command = [f"-DOUTFILE={again}" if arg.startswith("-DOUTFILE=") else arg for arg in command]
            done = subprocess.run(command, stdin=subprocess.DEVNULL, capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stdout.decode(errors="replace")[-2000:])
            with open(built, "rb") as first, open(again, "rb") as second:
                self.assertTrue(first.read() == second.read(), "the installer made twice differs")

    def test_icon_is_the_design_at_each_size_in_32_bits(self):
        icon = os.environ["PELORA_SETUP_ICON"]
        images = pe_file.ico_images(icon)
        self.assertEqual([(w, h, bits) for w, h, bits, _ in images], [(s, s, 32) for s in ICON_SIZES])
        for width, _, _, blob in images:
            with self.subTest(f"{width} px"):
                if blob.startswith(png_rgba.PNG_SIGNATURE):
                    rows = png_rgba.decode_png(blob)[2]
                else:
                    self.assertLess(width, 256, "an image of 256 px stored as a bitmap")
                    rows = bitmap_rows(blob)
                drawn = png_rgba.read_rgba(os.path.join(os.path.dirname(icon), "icon", f"pelora-{width}.png"))
                self.assertTrue(rows == drawn[2], "the icon's pixels are not the drawn picture's")
        # The installer and its uninstaller show that very icon.
        groups = pe_file.PeFile(os.environ["PELORA_INSTALLER"]).icon_groups()
        self.assertIn(images, list(groups.values()), "the installer's icon is not the .ico's")

    def test_version_block_names_the_copyright_and_the_version(self):
        resources = pe_file.PeFile(os.environ["PELORA_INSTALLER"]).resources()
        strings = version_strings(next(blob for (kind, _), blob in resources.items() if kind == RT_VERSION))
        self.assertEqual(strings.get("LegalCopyright"), os.environ["PELORA_COPYRIGHT"])
        self.assertEqual(strings.get("ProductVersion"), os.environ["PELORA_VERSION"])
        self.assertEqual(strings.get("FileVersion"), os.environ["PELORA_VERSION"])


if __name__ == "__main__":
    unittest.main()
