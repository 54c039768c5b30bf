"""RGB pictures for the end-to-end checks: P6 PPM files and screenshots, the
nearest-neighbour view the program's display shows of its frame buffer, and
comparisons that say where two pictures differ."""


class Image:
    """A width x height picture, rows top to bottom, 3 bytes (R, G, B) a pixel."""

    def __init__(self, width, height, data):
        if len(data) != width * height * 3:
            raise ValueError(f"{width}x{height} RGB needs {width * height * 3} bytes, got {len(data)}")
        self.width = width
        self.height = height
        self.data = bytes(data)

    @classmethod
    def from_ppm(cls, blob):
        """Parses a binary PPM (P6, maxval 255), as ImageMagick and pelora-render write it."""
        fields = []
        pos = 0
        while len(fields) < 4:
            while pos < len(blob) and blob[pos:pos + 1].isspace():
                pos += 1
            if blob[pos:pos + 1] == b"#":
                pos = blob.index(b"\n", pos) + 1
                continue
            start = pos
            while pos < len(blob) and not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        if fields[0] != b"P6" or fields[3] != b"255":
            raise ValueError(f"not an 8-bit P6 PPM: header {fields!r}")
        width, height = int(fields[1]), int(fields[2])
        pos += 1  # the single whitespace byte after maxval
        return cls(width, height, blob[pos:pos + width * height * 3])

    @classmethod
    def load_ppm(cls, path):
        with open(path, "rb") as f:
            return cls.from_ppm(f.read())

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self.data[i:i + 3])

    def row(self, y):
        return self.data[y * self.width * 3:(y + 1) * self.width * 3]

    def crop(self, x, y, width, height):
        """The part at (x, y) of that size, which must lie within the picture."""
        if x < 0 or y < 0 or x + width > self.width or y + height > self.height:
            raise ValueError(f"crop {width}x{height}+{x}+{y} leaves the {self.width}x{self.height} picture")
        rows = (self.data[((y + r) * self.width + x) * 3:((y + r) * self.width + x + width) * 3]
                for r in range(height))
        return Image(width, height, b"".join(rows))


def scaled_view(source, side):
    """The side x side picture the display shows of a frame buffer image:
    destination (x, y) shows source (row y * height / side, col x * width / side)."""
    cols = [x * source.width // side for x in range(side)]
    rows = []
    for y in range(side):
        src = source.row(y * source.height // side)
        rows.append(b"".join(src[c * 3:c * 3 + 3] for c in cols))
    return Image(side, side, b"".join(rows))


def difference(actual, expected, what="picture"):
    """None when the two are equal; otherwise a line that says how they differ."""
    if (actual.width, actual.height) != (expected.width, expected.height):
        return (f"{what}: size {actual.width}x{actual.height}, "
                f"expected {expected.width}x{expected.height}")
    if actual.data == expected.data:
        return None
    wrong = 0
    first = None
    for y in range(actual.height):
        a, e = actual.row(y), expected.row(y)
        if a == e:
            continue
        for x in range(actual.width):
            if a[x * 3:x * 3 + 3] != e[x * 3:x * 3 + 3]:
                wrong += 1
                if first is None:
                    first = (x, y, tuple(a[x * 3:x * 3 + 3]), tuple(e[x * 3:x * 3 + 3]))
    x, y, got, want = first
    return (f"{what}: {wrong} of {actual.width * actual.height} pixels differ; "
            f"first at ({x}, {y}): {got}, expected {want}")


def off_colour(picture, colour, rects):
    """The pixels within the rectangles (x, y, width, height) of picture that
    are not colour: their count and the first one, or None when there are none."""
    want = bytes(colour)
    wrong = 0
    first = None
    for left, top, width, height in rects:
        if width <= 0 or height <= 0:
            continue
        for y in range(top, top + height):
            part = picture.row(y)[left * 3:(left + width) * 3]
            if part == want * width:
                continue
            for x in range(width):
                if part[x * 3:x * 3 + 3] != want:
                    wrong += 1
                    if first is None:
                        first = (left + x, y, tuple(part[x * 3:x * 3 + 3]))
    return (wrong, first) if wrong else None
