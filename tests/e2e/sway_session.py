"""A private Wayland session that a test can resize windows in: sway on
wlroots' headless back end with the pixman renderer, one output of
SCREEN_WIDTH x SCREEN_HEIGHT, no bars, borders or gaps, every window
floating; swaymsg to place and size windows and read the tree, grim to
read the screen, wtype to type keys.

sway does not run as root: run as root, the session runs everything it
starts (sway and its clients, the program among them) as an unprivileged
user (nobody), in a folder of its own that the user owns, where a copy of
any program the user cannot reach goes (program()). Processes are started
and stopped as in x_session, by pid, also on failure."""

import json
import os
import pwd
import shutil
import subprocess

import x_session
from image import Image
from x_session import START_TIMEOUT, wait_until

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024

# The desktop's colour: not a colour the program's window or picture shows.
DESKTOP = (16, 32, 48)

UNPRIVILEGED_USER = "nobody"

_CONFIG = """\
output * bg #{:02x}{:02x}{:02x} solid_color
output HEADLESS-1 resolution {{width}}x{{height}} position 0 0 scale 1
default_border none
default_floating_border none
gaps inner 0
focus_follows_mouse no
xwayland disable
floating_minimum_size 1 x 1
floating_maximum_size -1 x -1
for_window [app_id=".*"] floating enable
""".format(*DESKTOP)


def _user_ids():
    """(uid, gid) of the user to run as: this process's own, or the
    unprivileged user's when this process is root."""
    if os.geteuid() != 0:
        return os.getuid(), os.getgid()
    entry = pwd.getpwnam(UNPRIVILEGED_USER)
    return entry.pw_uid, entry.pw_gid


class SwaySession(x_session.PrivateSession):
    """sway on a headless output; env is what its clients get. width and
    height size the output (odd sizes are fine)."""

    def __init__(self, width=SCREEN_WIDTH, height=SCREEN_HEIGHT):
        self.width = width
        self.height = height
        self.uid, self.gid = _user_ids()
        super().__init__("pelora-sway-")

    def _start(self):
        # The folder is the session user's, and nobody else's.
        os.chown(self.dir, self.uid, self.gid)
        os.chmod(self.dir, 0o700)
        self.env = self._make_env()
        self._start_compositor()

    def _own_dir(self, *parts, mode=0o700):
        path = os.path.join(self.dir, *parts)
        os.makedirs(path, mode=mode)
        os.chown(path, self.uid, self.gid)
        return path

    def _make_env(self):
        home = self._own_dir("home")
        self.runtime = self._own_dir("runtime")
        # No D-Bus session bus: none is needed, and one of the caller's
        # would not take the session user's clients.
        env = x_session.caller_env("DISPLAY", "XAUTHORITY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "SWAYSOCK")
        env.update({
            "HOME": home,
            "USER": pwd.getpwuid(self.uid).pw_name,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": self.runtime,
            "WLR_BACKENDS": "headless",
            "WLR_RENDERER": "pixman",
            "WLR_LIBINPUT_NO_DEVICES": "1",
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        return env

    def spawn(self, args, **kwargs):
        """Starts a process in the session, as the session's user."""
        if os.geteuid() == 0:
            kwargs.setdefault("user", self.uid)
            kwargs.setdefault("group", self.gid)
            kwargs.setdefault("extra_groups", [])
        kwargs.setdefault("cwd", self.dir)  # the test's own may be out of the user's reach
        return super().spawn(args, **kwargs)

    def program(self, path):
        """A path to the program at path that the session's user can run:
        path itself, or a copy in the session's folder."""
        if os.geteuid() != 0:
            return path
        copy = os.path.join(self._own_dir("bin", mode=0o755), os.path.basename(path))
        shutil.copy2(path, copy)
        os.chown(copy, self.uid, self.gid)
        return copy

    def _start_compositor(self):
        config = os.path.join(self.dir, "sway.config")
        with open(config, "w", encoding="utf-8") as f:
            f.write(_CONFIG.format(width=self.width, height=self.height))
        os.chown(config, self.uid, self.gid)
        self._log_path = os.path.join(self.dir, "sway.log")
        with open(self._log_path, "wb") as log:
            self.sway = self.spawn(["sway", "--config", config], stdout=log, stderr=log)
        if not wait_until(self._ready, START_TIMEOUT, 0.1):
            raise RuntimeError(f"sway did not come up: {self._log()}")

    def _ready(self):
        if self.sway.poll() is not None:
            raise RuntimeError(f"sway ended with status {self.sway.returncode}: {self._log()}")
        names = os.listdir(self.runtime)
        sockets = [n for n in names if n.startswith("wayland-") and not n.endswith(".lock")]
        ipc = [n for n in names if n.startswith("sway-ipc.") and n.endswith(".sock")]
        if not sockets or not ipc:
            return False
        self.env["WAYLAND_DISPLAY"] = sockets[0]
        self.env["SWAYSOCK"] = os.path.join(self.runtime, ipc[0])
        outputs = self.swaymsg("-t", "get_outputs", check=False)
        return bool(outputs) and outputs[0].get("current_mode", {}).get("width") == self.width

    def _log(self):
        try:
            with open(self._log_path, encoding="utf-8", errors="replace") as f:
                return f.read().strip()[-2000:]
        except OSError:
            return ""

    def run(self, args, check=True):
        """Runs a client of the session as its user; returns its output."""
        kwargs = {"user": self.uid, "group": self.gid, "extra_groups": []} if os.geteuid() == 0 else {}
        done = subprocess.run(args, env=self.env, cwd=self.dir, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=30, preexec_fn=x_session._die_with_parent, **kwargs)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed with status {done.returncode}: "
                               f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout

    def swaymsg(self, *args, check=True):
        """swaymsg's answer, parsed; None when it fails and check is false."""
        out = self.run(["swaymsg", "--raw", *args], check=check)
        try:
            return json.loads(out)
        except ValueError:
            if check:
                raise
            return None

    def command(self, text):
        """A sway command; fails unless sway carried it out."""
        replies = self.swaymsg(text)
        if not all(reply.get("success") for reply in replies):
            raise RuntimeError(f"swaymsg {text!r}: {replies}")

    def window(self, pid):
        """The tree's node of the process's window, or None."""
        def find(node):
            if node.get("pid") == pid:
                return node
            for child in node.get("nodes", []) + node.get("floating_nodes", []):
                found = find(child)
                if found:
                    return found
            return None

        return find(self.swaymsg("-t", "get_tree"))

    def screenshot(self, output=None):
        """The whole output as it is now (one of several by its name), in
        its device pixels."""
        return Image.from_ppm(self.run(["grim", "-t", "ppm", *(["-o", output] if output else []), "-"]))

    def key(self, *keys):
        """Types keys (xkb names, such as Tab, space, Return) into the
        window that has the focus. wtype's keyboard is new each time: the
        keys wait until the client has its keymap, and the keyboard stays
        until they have arrived."""
        args = []
        for key in keys:
            args += ["-k", key]
        self.run(["wtype", "-s", "300", *args, "-s", "300"])
