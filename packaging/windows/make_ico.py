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

import struct
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
PNG_FROM = 256  # images this wide and wider are stored as PNG


def chunks(blob):
    pos = len(PNG_SIGNATURE)
    while pos < len(blob):
        length, kind = struct.unpack(">I4s", blob[pos:pos + 8])
        yield kind, blob[pos + 8:pos + 8 + length]
        pos += 12 + length


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    return a if pa <= pb and pa <= pc else b if pb <= pc else c


def read_rgba(path):
    with open(path, "rb") as f:
        return decode_png(f.read(), path)


def decode_png(blob, path="PNG"):
    """(width, height, rows of RGBA bytes) of an 8-bit RGB or RGBA PNG, not
    interlaced (rsvg-convert leaves the alpha channel out of an opaque
    picture)."""
    if not blob.startswith(PNG_SIGNATURE):
        raise ValueError(f"{path}: not a PNG file")
    header, data = None, b""
    for kind, body in chunks(blob):
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            data += body
    width, height, depth, colour, _, _, interlace = header
    channels = {2: 3, 6: 4}.get(colour)
    if depth != 8 or not channels or interlace:
        raise ValueError(f"{path}: not 8-bit RGB or RGBA without interlace")
    raw = zlib.decompress(data)
    stride, rows, previous = width * channels, [], bytes(width * channels)
    for y in range(height):
        line = raw[y * (stride + 1):(y + 1) * (stride + 1)]
        kind, row = line[0], bytearray(line[1:])
        for x in range(stride):
            left = row[x - channels] if x >= channels else 0
            up = previous[x]
            corner = previous[x - channels] if x >= channels else 0
            predictor = (0, left, up, (left + up) // 2, paeth(left, up, corner))[kind]
            row[x] = (row[x] + predictor) & 0xFF
        previous = row
        if channels == 3:
            row = b"".join(row[i:i + 3] + b"\xff" for i in range(0, stride, 3))
        rows.append(bytes(row))
    return width, height, rows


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
