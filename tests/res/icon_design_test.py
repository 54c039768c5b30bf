#!/usr/bin/env python3
"""The icon's design, res/pelora.svg, is icon 128's picture: drawn by
rsvg-convert at 32 x 32, each pixel is nearer the triangle's colour than the
background's exactly where make_icon.py puts a triangle pixel in the 32 x 32
image of pelora.ico, and the pixels well inside or outside the edges are
those colours. (The 16 x 16 image is drawn to its own pixel grid and is not
the design scaled down.)

  icon_design_test.py RES_DIR
"""

import os
import subprocess
import sys

SIDE = 32


def rendered_rgb(svg):
    """The design drawn at SIDE x SIDE, as rows of (r, g, b)."""
    png = subprocess.run(["rsvg-convert", "--width", str(SIDE), "--height", str(SIDE), svg],
                         stdin=subprocess.DEVNULL, capture_output=True, check=True, timeout=60).stdout
    rgb = subprocess.run(["convert", "png:-", "-depth", "8", "rgb:-"], input=png,
                         capture_output=True, check=True, timeout=60).stdout
    if len(rgb) != SIDE * SIDE * 3:
        sys.exit(f"rsvg-convert drew {len(rgb)} bytes, not {SIDE} x {SIDE} RGB pixels")
    return [[tuple(rgb[(y * SIDE + x) * 3:(y * SIDE + x) * 3 + 3]) for x in range(SIDE)] for y in range(SIDE)]


def distance(a, b):
    return sum((p - q) ** 2 for p, q in zip(a, b))


def main(res_dir):
    sys.path.insert(0, res_dir)
    import make_icon  # noqa: E402

    triangle, background = make_icon.PALETTE[make_icon.TRIANGLE], make_icon.PALETTE[make_icon.BACKGROUND]
    icon = make_icon.pixels(SIDE)
    drawn = rendered_rgb(os.path.join(res_dir, "pelora.svg"))
    faults = []
    for y in range(SIDE):
        for x in range(SIDE):
            inside = icon[y][x] == make_icon.TRIANGLE
            colour = drawn[y][x]
            if (distance(colour, triangle) < distance(colour, background)) != inside:
                faults.append(f"({x}, {y}) is {colour}, the icon has the {'triangle' if inside else 'background'}")
            # A pixel whose eight neighbours are of its kind lies off the
            # edges, and so does every pixel of the margins above and below
            # the triangle: each takes its colour whole.
            neighbours = [icon[j][i] for i in (x - 1, x, x + 1) for j in (y - 1, y, y + 1)
                          if 0 <= i < SIDE and 0 <= j < SIDE]
            in_margin = make_icon.TRIANGLE not in icon[y]
            if in_margin or all(n == icon[y][x] for n in neighbours):
                want = triangle if inside else background
                if distance(colour, want) > 3:
                    faults.append(f"({x}, {y}) is {colour}, not {want}")
    if faults:
        print(f"pelora.svg drawn at {SIDE} x {SIDE} is not icon 128's picture:", *faults[:20], sep="\n  ")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
