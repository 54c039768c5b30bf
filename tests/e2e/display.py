"""Where the program's display draws its frame buffer in a client area, at
any resolution, and the check that a client area shows it there: for the
program on X11, on Wayland and under Wine."""

from image import difference, off_colour, scaled_view
from pelora_facts import (DEFAULT_DPI, DIALOG_BASE_UNITS, DIALOG_FONT_EM, IMAGE_SIZE, MARGIN_BOTTOM,
                          MARGIN_LEFT, MARGIN_RIGHT, MARGIN_TOP)


def scaled_margin(margin, dpi=DEFAULT_DPI):
    """A margin at that resolution: scaled by dpi / 96, halves rounded up."""
    return (margin * dpi + DEFAULT_DPI // 2) // DEFAULT_DPI


def image_area(client_width, client_height, dpi=DEFAULT_DPI):
    """(left, top, side) of the square the program draws the frame buffer
    into in a client area of that size; side 0 when none fits."""
    left, top = scaled_margin(MARGIN_LEFT, dpi), scaled_margin(MARGIN_TOP, dpi)
    side = min(client_height - top - scaled_margin(MARGIN_BOTTOM, dpi),
               client_width - left - scaled_margin(MARGIN_RIGHT, dpi))
    return left, top, max(side, 0)


def image_side(client_width, client_height, dpi=DEFAULT_DPI):
    """Edge of the square the program draws the frame buffer into."""
    return image_area(client_width, client_height, dpi)[2]


def client_size(side, dpi=DEFAULT_DPI):
    """The smallest client area (width, height) whose square has that side."""
    return (side + scaled_margin(MARGIN_LEFT, dpi) + scaled_margin(MARGIN_RIGHT, dpi),
            side + scaled_margin(MARGIN_TOP, dpi) + scaled_margin(MARGIN_BOTTOM, dpi))


# The dialog font's base units in pixels (average character width, height)
# at each resolution: "ＭＳ Ｐゴシック" 9 pt as IPAPGothic measures, the font
# the Qt build falls back to and the Wine session's replacement; without it
# the Japanese texts widen them. Measured, they are the 96 dpi ones scaled
# with the em (9 points), halves rounded up: (9, 16) at 120 dpi, (11, 20)
# at 144, (14, 26) at 192.
def _scaled_base_units(dpi):
    em = (9 * dpi + 36) // 72
    return tuple((unit * em + DIALOG_FONT_EM // 2) // DIALOG_FONT_EM for unit in DIALOG_BASE_UNITS)


FONT_BASE_UNITS = {dpi: _scaled_base_units(dpi) for dpi in (96, 120, 144, 192)}


def dialog_units(x, y, dpi=DEFAULT_DPI):
    """Pixels (x, y) of a length in dialog units across and down: a
    horizontal unit is a quarter of the base width, a vertical one an eighth
    of the base height, halves rounded up."""
    base_x, base_y = FONT_BASE_UNITS[dpi]
    return (x * base_x + 2) // 4, (y * base_y + 4) // 8


def dialog_client(dialog, dpi=DEFAULT_DPI):
    """The client area (width, height) in pixels made of a dialog template's
    size in dialog units."""
    return dialog_units(dialog.width, dialog.height, dpi)


def control_rect(control, dpi=DEFAULT_DPI):
    """A template's control (left, top, width, height) in client pixels, its
    place and its size each from dialog units."""
    return (*dialog_units(control.x, control.y, dpi), *dialog_units(control.width, control.height, dpi))


# A client area in which the frame buffer is shown one to one.
ONE_TO_ONE = client_size(IMAGE_SIZE)


def picture_problem(shot, source, background=None, dpi=DEFAULT_DPI, outside=True):
    """None when the client area shot shows the frame buffer image source in
    its square as the program's display does, pixel for pixel, and (when
    outside) plain background elsewhere right of the buttons' column;
    otherwise what is wrong. The background is the shot's bottom-right
    pixel unless given."""
    left, top, side = image_area(shot.width, shot.height, dpi)
    if side:
        problem = difference(shot.crop(left, top, side, side), scaled_view(source, side),
                             f"the {side}x{side} square at ({left}, {top})")
        if problem:
            return problem
    if not outside:
        return None
    if background is None:
        background = shot.pixel(shot.width - 1, shot.height - 1)
    right, bottom = left + side, top + side
    rects = [(left, 0, shot.width - left, top), (right, top, shot.width - right, side),
             (left, bottom, shot.width - left, shot.height - bottom)]
    drawn = off_colour(shot, background, rects)
    if drawn:
        count, (x, y, colour) = drawn
        return (f"{count} pixels outside the square are not the background {background}; "
                f"first at ({x}, {y}): {colour}")
    return None
