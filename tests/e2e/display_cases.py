"""The tables of the display tests, the same for the program on X11 and
under Wine: the client areas its square is checked at, and the ways
"Render" is pressed."""

from display import ONE_TO_ONE, client_size
from pelora_facts import IDC_RENDER, RENDER_DIALOG

# Client areas (width, height) and what bounds the square in each.
SIZES = [
    ("one to one", ONE_TO_ONE),
    ("bound by the height", (650, 400)),
    ("bound by the width", (400, 650)),
    ("enlarged", (1000, 800)),
    ("one pixel", client_size(1)),
    ("no room", (client_size(0)[0] - 5, 300)),
]

RENDER_BUTTON = RENDER_DIALOG.control(IDC_RENDER).text

# "Render"'s place among the tab stops; the focus starts on the first.
_TAB_STOPS = [c.id for c in RENDER_DIALOG.controls if c.tab_stop]
_FORWARD = _TAB_STOPS.index(IDC_RENDER)
_BACKWARD = len(_TAB_STOPS) - _FORWARD


def _keys_way(keys, press):
    names = {"Tab": "Tab", "shift+Tab": "Shift+Tab", "space": "Space", "Return": "Enter"}
    return (", ".join(names[k] for k in keys + [press]), keys + [press], [press])


# How "Render" is pressed: (name, the keys of the first press, the keys of
# one more with the focus left on it); keys None for a mouse click.
WAYS = [
    _keys_way(["Tab"] * _FORWARD, "space"),
    _keys_way(["shift+Tab"] * _BACKWARD, "space"),
    _keys_way(["Tab"] * _FORWARD, "Return"),
    ("mouse click", None, None),
]
