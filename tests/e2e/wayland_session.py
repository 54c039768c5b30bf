"""A private Wayland session for the end-to-end tests: weston on its
headless back end with the pixman renderer and its desktop shell, its
socket in a runtime directory of its own, and weston-screenshooter to read
the screen. The desktop is one flat colour with no panel, so whatever is
not that colour is a window.

weston runs with --debug, which lets any client take screenshots. The
headless back end has no input devices: tests here only look. Processes
are started and stopped as in x_session, by pid, also on failure."""

import os
import shutil
import subprocess
import tempfile

import x_session
from image import Image
from x_session import START_TIMEOUT, wait_until

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768

# The desktop's colour, as weston.ini writes it (0xAARRGGBB) and as a pixel:
# no wallpaper, and not a colour the program's window or picture shows.
DESKTOP = (16, 32, 48)

_WESTON_INI = """\
[core]
idle-time=0

[shell]
background-color=0xff{:02x}{:02x}{:02x}
panel-position=none
locking=false
animation=none
startup-animation=none
close-animation=none
focus-animation=none
""".format(*DESKTOP)

SOCKET = "wayland-pelora"


class WaylandSession(x_session.PrivateSession):
    """weston on a headless output of SCREEN_WIDTH x SCREEN_HEIGHT, with a
    temporary home and runtime directory; env is what its clients get."""

    def __init__(self, caller_bus=False):
        super().__init__("pelora-wayland-", caller_bus)

    def _start(self):
        self.env = self._make_env()
        self._start_compositor()
        self.start_bus()

    def _make_env(self):
        home = os.path.join(self.dir, "home")
        self.runtime = os.path.join(self.dir, "runtime")
        os.makedirs(home)
        os.makedirs(self.runtime, mode=0o700)
        # No X server: a client that starts here is a Wayland client.
        env = x_session.caller_env("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET")
        env.update({
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        return env

    def _start_compositor(self):
        ini = os.path.join(self.dir, "weston.ini")
        with open(ini, "w", encoding="utf-8") as f:
            f.write(_WESTON_INI)
        self.weston = self.spawn(
            ["weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
             f"--socket={SOCKET}", f"--width={SCREEN_WIDTH}", f"--height={SCREEN_HEIGHT}",
             f"--config={ini}", f"--log={os.path.join(self.dir, 'weston.log')}"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.env["WAYLAND_DISPLAY"] = SOCKET
        # Ready once the shell has drawn the desktop: a screenshot all of
        # the desktop's colour.
        if not wait_until(self._desktop_shown, START_TIMEOUT, 0.1):
            raise RuntimeError(f"weston did not show its desktop: {self._log()}")

    def _desktop_shown(self):
        if self.weston.poll() is not None:
            raise RuntimeError(f"weston ended with status {self.weston.returncode}: {self._log()}")
        if not os.path.exists(os.path.join(self.runtime, SOCKET)):
            return False
        try:
            shot = self.screenshot()
        except RuntimeError:
            return False
        return shot.data == bytes(DESKTOP) * (shot.width * shot.height)

    def _log(self):
        try:
            with open(os.path.join(self.dir, "weston.log"), encoding="utf-8", errors="replace") as f:
                return f.read().strip()[-2000:]
        except OSError:
            return ""

    def screenshot(self):
        """The whole output as it is now, through weston-screenshooter, which
        writes a PNG into its working directory."""
        shots = tempfile.mkdtemp(prefix="shot-", dir=self.dir)
        try:
            done = subprocess.run(["weston-screenshooter"], cwd=shots, env=self.env,
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                                  preexec_fn=x_session._die_with_parent)
            names = os.listdir(shots)
            if done.returncode != 0 or len(names) != 1:
                raise RuntimeError(f"weston-screenshooter: status {done.returncode}, files {names}: "
                                   f"{done.stderr.decode(errors='replace').strip()}")
            blob = subprocess.run(["convert", os.path.join(shots, names[0]), "-depth", "8", "ppm:-"],
                                  stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                                  check=True).stdout
            return Image.from_ppm(blob)
        finally:
            shutil.rmtree(shots, ignore_errors=True)


def window_rect(shot):
    """(x, y, width, height) of what is not the desktop in a screenshot, or
    None when the desktop is bare."""
    desktop = bytes(DESKTOP)
    plain = desktop * shot.width
    left, right, top, bottom = shot.width, -1, None, None
    for y in range(shot.height):
        row = shot.row(y)
        if row == plain:
            continue
        top = y if top is None else top
        bottom = y
        xs = [x for x in range(shot.width) if row[x * 3:x * 3 + 3] != desktop]
        left, right = min(left, xs[0]), max(right, xs[-1])
    if top is None:
        return None
    return left, top, right - left + 1, bottom - top + 1
