#!/usr/bin/env python3
"""Writes a C++ source that holds the application icon's pictures as pixels,
so that the Qt backend makes its icons from memory, with no image decoder
(and none of Qt's image plugins) at start:

  embed_pictures.py OUT.cpp ICON.ico PICTURE.png...

The pictures of the icon file (its 16-colour or 32-bit bitmaps with their
AND masks: res/pelora.ico's 32 and 16 pixel ones) come first, then the PNG
files (the larger ones rsvg-convert draws from res/pelora.svg); the source
defines AppIconPictures() of qt_icon_pictures.h, smallest first. Each pixel
is a premultiplied 0xAARRGGBB word, QImage::Format_ARGB32_Premultiplied."""

import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "res"))
from png_rgba import read_rgba  # noqa: E402


def ico_pictures(blob):
    """(side, rows of (r, g, b, a)) of each bitmap image of an icon file."""
    _, kind, count = struct.unpack_from("<HHH", blob, 0)
    if kind != 1:
        raise ValueError("not an icon file")
    pictures = []
    for i in range(count):
        _, _, _, _, _, _, size, offset = struct.unpack_from("<BBBBHHII", blob, 6 + 16 * i)
        header, width, height2, _, bits, _, _, _, _, used, _ = struct.unpack_from("<IiiHHIIiiII", blob, offset)
        height = height2 // 2
        palette_at = offset + header
        colours = (used or 1 << bits) if bits <= 8 else 0
        palette = [struct.unpack_from("<BBBB", blob, palette_at + 4 * c) for c in range(colours)]
        xor_at = palette_at + 4 * colours
        xor_stride = (width * bits + 31) // 32 * 4
        and_at = xor_at + xor_stride * height
        and_stride = (width + 31) // 32 * 4
        rows = []
        for y in range(height - 1, -1, -1):  # bottom row first in the file
            line, mask, row = blob[xor_at + y * xor_stride:], blob[and_at + y * and_stride:], []
            for x in range(width):
                if bits == 32:
                    b, g, r, a = line[4 * x:4 * x + 4]
                else:
                    per_byte = 8 // bits
                    index = line[x // per_byte] >> (8 - bits * (x % per_byte + 1)) & ((1 << bits) - 1)
                    b, g, r, _ = palette[index]
                    a = 0 if mask[x // 8] >> (7 - x % 8) & 1 else 255
                row.append((r, g, b, a))
            rows.append(row)
        pictures.append((width, rows))
    return pictures


def png_picture(path):
    width, height, lines = read_rgba(path)
    if width != height:
        raise ValueError(f"{path}: {width}x{height}, not square")
    return width, [[tuple(line[i:i + 4]) for i in range(0, len(line), 4)] for line in lines]


def premultiplied(r, g, b, a):
    def scale(c):
        return (c * a + 127) // 255
    return a << 24 | scale(r) << 16 | scale(g) << 8 | scale(b)


def main(out, ico, pngs):
    with open(ico, "rb") as f:
        pictures = ico_pictures(f.read())
    pictures += [png_picture(path) for path in pngs]
    pictures.sort(key=lambda picture: picture[0])
    arrays, entries = [], []
    for side, rows in pictures:
        words = [f"0x{premultiplied(*pixel):08x}," for row in rows for pixel in row]
        lines = ["".join(words[i:i + 8]) for i in range(0, len(words), 8)]
        arrays.append(f"const std::uint32_t kPixels{side}[] = {{\n    " + "\n    ".join(lines) + "\n};\n")
        entries.append(f"      {{{side}, kPixels{side}}},\n")
    with open(out, "w") as f:
        f.write("// Generated at build time by embed_pictures.py.\n#include \"qt_icon_pictures.h\"\n\n"
                "namespace {\n\n" + "\n".join(arrays) + "\n}  // namespace\n\n"
                "std::span<const IconPicture> AppIconPictures() {\n"
                "  static const IconPicture kPictures[] = {\n" + "".join(entries) + "  };\n"
                "  return kPictures;\n}\n")


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.split("\n\n")[1])
    main(sys.argv[1], sys.argv[2], sys.argv[3:])
