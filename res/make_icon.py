#!/usr/bin/env python3
"""Writes pelora.ico: the program's icon, a yellow triangle on blue-grey.

The file holds a 32 x 32 and a 16 x 16 image, 16 colours each, stored as
classic device-independent bitmaps (4 bits per pixel, an XOR bitmap and an
AND mask), which every icon reader understands.

  make_icon.py [OUTPUT]   write the icon (default: pelora.ico beside this file)
  make_icon.py --check    exit 1 if pelora.ico differs from what would be written
"""

import os
import struct
import sys

SIZES = (32, 16)

# The palette: the background and the triangle first, the rest black.
BACKGROUND = 0
TRIANGLE = 1
PALETTE = [(63, 102, 127), (255, 230, 127)] + [(0, 0, 0)] * 14


def pixels(size):
    """Palette indices, rows top to bottom.

    The triangle fills the rows between margins of one sixteenth of the side
    at the top and at the bottom, upright and centred. Its sides move out by
    one pixel every two rows, so the rows come in pairs of equal width, two
    pixels wider than the pair above: an even staircase at both sizes. A
    pixel is set by its centre alone (no blending), so the edges stay crisp.
    """
    margin = size // 16
    apex_y = margin - 1  # pixels, y down: the sides meet one row above the first row
    rows = []
    for y in range(size):
        cy = y + 0.5
        half = (cy - apex_y) / 2  # never equal to a centre's distance: no ties
        row = [TRIANGLE if margin <= y < size - margin and abs(x + 0.5 - size / 2) < half
               else BACKGROUND
               for x in range(size)]
        rows.append(row)
    return rows


def row_bytes(bits_per_row):
    """Bytes per bitmap row: rows are padded to whole 32-bit words."""
    return (bits_per_row + 31) // 32 * 4


def dib(size):
    """One icon image: header, palette, XOR bitmap, AND mask (bottom row
    first, as in every DIB)."""
    rows = pixels(size)
    xor_stride = row_bytes(size * 4)
    and_stride = row_bytes(size)
    xor = bytearray()
    for row in reversed(rows):
        line = bytearray(xor_stride)
        for x, index in enumerate(row):
            line[x // 2] |= index << (4 if x % 2 == 0 else 0)
        xor += line
    mask = bytes(and_stride * size)  # every pixel opaque
    # BITMAPINFOHEADER; the height counts the XOR bitmap and the mask.
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 4, 0,
                         len(xor) + len(mask), 0, 0, len(PALETTE), 0)
    palette = b''.join(struct.pack('<BBBB', b, g, r, 0) for r, g, b in PALETTE)
    return header + palette + bytes(xor) + mask


def icon():
    images = [dib(size) for size in SIZES]
    out = struct.pack('<HHH', 0, 1, len(images))  # reserved, type 1 = icon, count
    offset = len(out) + 16 * len(images)
    for size, data in zip(SIZES, images):
        out += struct.pack('<BBBBHHII', size, size, len(PALETTE), 0, 1, 4, len(data), offset)
        offset += len(data)
    return out + b''.join(images)


def main(args):
    default = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'pelora.ico')
    data = icon()
    if args == ['--check']:
        with open(default, 'rb') as f:
            if f.read() != data:
                print(f'{default} is out of date: run {sys.argv[0]}', file=sys.stderr)
                return 1
        return 0
    if len(args) > 1 or (args and args[0].startswith('-')):
        print(__doc__.strip(), file=sys.stderr)
        return 2
    with open(args[0] if args else default, 'wb') as f:
        f.write(data)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
