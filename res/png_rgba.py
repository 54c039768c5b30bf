"""Reads the PNG files rsvg-convert draws: 8-bit RGB or RGBA, not
interlaced. For the build steps that turn the icon's pictures into other
forms (packaging/windows/make_ico.py, app/platform/qt/embed_pictures.py)."""

import struct
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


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
