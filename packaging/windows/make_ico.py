#!/usr/bin/env python3
"""Packs square PNG pictures of one design (as rsvg-convert draws them) into
a Windows icon file with one 32-bit image per size:

  make_ico.py OUT.ico PICTURE.png...

Images below 256 px are stored as Windows draws icons from the start, a
bottom-up BGRA bitmap with its AND mask; the 256 px image as PNG, which the
shell reads at that size and which keeps the file small. The bytes depend on
the pixels alone: the PNGs are decoded and the 256 px one is written anew
with no extra chunks, so no date or tool name of the drawing step reaches the
icon."""

import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "res"))
from png_rgba import PNG_SIGNATURE, read_rgba  # noqa: E402

PNG_FROM = 256  # images this wide and wider are stored as PNG


def png_image(width, height, rows):
    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    raw = b"".join(b"\0" + row for row in rows)
    return (PNG_SIGNATURE + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def bitmap_image(width, height, rows):
    """BITMAPINFOHEADER (height doubled: colour then mask), BGRA rows bottom
    up, then the AND mask, all zero: the alpha channel says what shows."""
    header = struct.pack("<IiiHHIIiiII", 40, width, 2 * height, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(row[i + c] for i in range(0, len(row), 4) for c in (2, 1, 0, 3))
                      for row in reversed(rows))
    mask_stride = (width + 31) // 32 * 4
    return header + pixels + bytes(mask_stride * height)


def main(out, pictures):
    images = []
    for path in pictures:
        width, height, rows = read_rgba(path)
        if width != height or width > 256:
            raise ValueError(f"{path}: {width}x{height}; icons are square, at most 256 px")
        encode = png_image if width >= PNG_FROM else bitmap_image
        images.append((width, encode(width, height, rows)))
    images.sort(key=lambda image: image[0])
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for width, blob in images:
        side = width % 256  # 0 stands for 256
        directory += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    with open(out, "wb") as f:
        f.write(directory + b"".join(blob for _, blob in images))


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__.split("\n\n")[0])
    main(sys.argv[1], sys.argv[2:])
