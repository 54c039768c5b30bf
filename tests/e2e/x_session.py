"""A private X session for the end-to-end tests: an Xvfb server on a display
number the server picks itself, openbox on it with a configuration of its
own, a D-Bus session bus of its own, and the X tools pointed at it.

Every process started here is stopped by its pid, and the session's
temporary directory removed, when the session closes, when the interpreter
exits, or on SIGTERM, SIGINT and SIGHUP; each child also gets SIGKILL from
the kernel should this process die first. So tests may run in parallel,
each in its own session, and leave nothing running."""

import atexit
import ctypes
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from image import Image

SCREEN_WIDTH = 1280
SCREEN_HEIGHT = 1024

# Every wait and bound of the harness and the tests is this many times as
# long: more than 1 for a program that runs under an emulator (a cross
# build's), several times slower than natively.
WAIT_SCALE = float(os.environ.get("PELORA_E2E_WAIT_SCALE", "1"))

START_TIMEOUT = 20.0 * WAIT_SCALE  # seconds for the server, the manager or a window to come up

_PR_SET_PDEATHSIG = 1
_libc = ctypes.CDLL(None, use_errno=True)
_running = []  # Popen objects this process started and has not reaped yet
_temp_dirs = []  # session directories not yet removed


def _die_with_parent():
    _libc.prctl(_PR_SET_PDEATHSIG, signal.SIGKILL)


def stop_process(proc, grace=3.0):
    """Ends proc (SIGTERM, then SIGKILL after grace seconds) and reaps it."""
    if proc.poll() is None:
        try:
            proc.send_signal(signal.SIGTERM)
            proc.wait(timeout=grace)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
    if proc in _running:
        _running.remove(proc)


def spawn(args, **kwargs):
    """Starts a process that is stopped with the session or this interpreter."""
    proc = subprocess.Popen(args, preexec_fn=_die_with_parent, **kwargs)
    _running.append(proc)
    return proc


def _stop_all():
    for proc in reversed(list(_running)):
        stop_process(proc, grace=1.0)
    for path in list(_temp_dirs):
        shutil.rmtree(path, ignore_errors=True)
    _temp_dirs.clear()


def _exit_on_signal(signum, _frame):
    # Ends everything here and leaves at once: a test framework may catch
    # SystemExit, and a Popen.wait() interrupted by the signal must not be
    # entered again from the handler.
    for proc in _running:
        if proc.returncode is None:
            try:
                os.kill(proc.pid, signal.SIGKILL)
            except OSError:
                pass
    for path in _temp_dirs:
        shutil.rmtree(path, ignore_errors=True)
    os._exit(128 + signum)


atexit.register(_stop_all)
for _sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
    signal.signal(_sig, _exit_on_signal)


def wait_until(condition, timeout, interval=0.02):
    """Calls condition until it returns something true or timeout seconds
    pass; returns its last result."""
    deadline = time.monotonic() + timeout
    while True:
        result = condition()
        if result or time.monotonic() >= deadline:
            return result
        time.sleep(interval)


def log_tail(path):
    """The end of a log file, for an error message; empty when there is none."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read().strip()[-2000:]
    except OSError:
        return ""


def first_line(fd, name, log):
    """The first line a starting server writes to the pipe fd once it is
    ready (name is the server's, log the file of its errors)."""
    line = b""
    deadline = time.monotonic() + START_TIMEOUT
    while not line.endswith(b"\n"):
        left = deadline - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            raise RuntimeError(f"{name} did not say it was ready in time")
        chunk = os.read(fd, 256)
        if not chunk:
            raise RuntimeError(f"{name} ended before it was ready: {log_tail(log)}")
        line += chunk
    return line.decode().strip()


def caller_env(*dropped):
    """This process's environment for the programs under test, without the
    names in `dropped` and without the caller's D-Bus session bus: a
    program there would find the caller's desktop on it: its accessibility
    bus, which the program asks before the first window shows (a slow
    one holds the window back); its settings; services started with the
    caller's home. A session gives its programs a bus of its own
    (PrivateSession.start_bus); a program run outside one gets none."""
    return {k: v for k, v in os.environ.items() if k not in dropped + ("DBUS_SESSION_BUS_ADDRESS",)}


# What a service the session's bus starts is given of the session's
# environment: its display, home and runtime folder.
_SERVICE_ENV = ("DISPLAY", "WAYLAND_DISPLAY", "HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME",
                "XDG_DATA_HOME")


_OPENBOX_RC = os.path.join(os.path.dirname(os.path.abspath(__file__)), "openbox-rc.xml")


class PrivateSession:
    """A temporary folder and the processes started for it, all stopped and
    removed by close(), also on failure or a signal. A subclass starts its
    servers in _start(); env is what their clients get.

    caller_bus: the session's programs share this process's D-Bus session
    bus, for a test that talks to them over it (a screen reader's). It must
    be a private one (the test runs in dbus-run-session): the services it
    starts from then on are started in the session's environment."""

    def __init__(self, prefix, caller_bus=False):
        self.caller_bus = caller_bus
        self.dir = tempfile.mkdtemp(prefix=prefix)
        _temp_dirs.append(self.dir)
        self._procs = []
        self.env = None
        try:
            self._start()
        except BaseException:
            self.close()
            raise

    def _start(self):
        raise NotImplementedError

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()

    def close(self):
        for proc in reversed(self._procs):
            stop_process(proc)
        self._procs.clear()
        shutil.rmtree(self.dir, ignore_errors=True)
        if self.dir in _temp_dirs:
            _temp_dirs.remove(self.dir)

    def start_bus(self):
        """Gives the clients started from now on a D-Bus session bus: the
        caller's (caller_bus), or one of the session's own, whose services
        start in the session's environment and end with it."""
        if self.caller_bus:
            self.env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
            done = subprocess.run(["dbus-update-activation-environment", *(n for n in _SERVICE_ENV if n in self.env)],
                                  env=self.env, stdin=subprocess.DEVNULL, capture_output=True, timeout=30)
            if done.returncode != 0:
                raise RuntimeError(f"the D-Bus session took no environment: {done.stderr.decode(errors='replace')}")
            return
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self.dir, "dbus.log"), "wb") as log:
                self.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}",
                            f"--address=unix:dir={self.dir}"],
                           pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=log)
            os.close(write_end)
            write_end = -1
            # The daemon writes its address once it takes connections.
            self.env["DBUS_SESSION_BUS_ADDRESS"] = first_line(read_end, "dbus-daemon",
                                                              os.path.join(self.dir, "dbus.log"))
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def spawn(self, args, **kwargs):
        """Starts a process in the session, stopped when the session closes."""
        kwargs.setdefault("env", self.env)
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        proc = spawn(args, **kwargs)
        self._procs.append(proc)
        return proc


class XSession(PrivateSession):
    """Xvfb and openbox on a display of their own, with a temporary home.

    title_layout is openbox's: N the icon, L the caption, I, M and C the
    iconify, maximise and close buttons. openbox_rc names another openbox
    configuration in place of openbox-rc.xml. screen is the screen's
    (width, height)."""

    def __init__(self, title_layout="NLIMC", openbox_rc=_OPENBOX_RC, caller_bus=False,
                 screen=(SCREEN_WIDTH, SCREEN_HEIGHT)):
        self.title_layout = title_layout
        self.screen = screen
        self.openbox_rc = openbox_rc
        super().__init__("pelora-e2e-", caller_bus)

    def _start(self):
        self.display = self._start_server()
        self.env = self._make_env()
        self._start_window_manager()
        self.start_bus()

    def _start_server(self):
        """Starts Xvfb and returns its display, once a client got through."""
        display = self._launch_server()
        if not wait_until(lambda: self._server_answers(display), START_TIMEOUT, 0.05):
            raise RuntimeError(f"Xvfb on {display} takes no clients: {self._log('xvfb.log')}")
        return display

    def _server_answers(self, display):
        done = subprocess.run(["xprop", "-display", display, "-root", "-len", "0", "WM_NAME"],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=30,
                              preexec_fn=_die_with_parent)
        return done.returncode == 0

    def _launch_server(self):
        read_end, write_end = os.pipe()
        try:
            with open(os.path.join(self.dir, "xvfb.log"), "wb") as log:
                self.xvfb = spawn(
                    # -noreset: by default the server resets when its last
                    # client leaves, and refuses connections while it does,
                    # so the readiness probe's own disconnect would race
                    # the window manager's connect.
                    ["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset",
                     "-screen", "0", f"{self.screen[0]}x{self.screen[1]}x24"],
                    pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
            self._procs.append(self.xvfb)
            os.close(write_end)
            write_end = -1
            # The server writes its display number once it accepts clients.
            return ":" + first_line(read_end, "Xvfb", os.path.join(self.dir, "xvfb.log"))
        finally:
            os.close(read_end)
            if write_end >= 0:
                os.close(write_end)

    def _make_env(self):
        home = os.path.join(self.dir, "home")
        runtime = os.path.join(self.dir, "runtime")
        os.makedirs(home)
        os.makedirs(runtime, mode=0o700)
        env = caller_env("WAYLAND_DISPLAY", "XAUTHORITY")
        env.update({
            "DISPLAY": self.display,
            "HOME": home,
            "XDG_CONFIG_HOME": os.path.join(home, ".config"),
            "XDG_CACHE_HOME": os.path.join(home, ".cache"),
            "XDG_DATA_HOME": os.path.join(home, ".local", "share"),
            "XDG_RUNTIME_DIR": runtime,
            "LANG": "C.UTF-8",
            "LC_ALL": "C.UTF-8",
        })
        return env

    def _start_window_manager(self):
        rc = os.path.join(self.dir, "openbox-rc.xml")
        with open(self.openbox_rc, encoding="utf-8") as f:
            config = f.read().replace("<titleLayout>NLIMC</titleLayout>",
                                      f"<titleLayout>{self.title_layout}</titleLayout>")
        with open(rc, "w", encoding="utf-8") as f:
            f.write(config)
        with open(os.path.join(self.dir, "openbox.log"), "wb") as log:
            self.wm = self.spawn(["openbox", "--sm-disable", "--config-file", rc], stdout=log, stderr=log)
        if not wait_until(self._wm_ready, START_TIMEOUT, 0.05):
            raise RuntimeError(f"openbox did not come up: {self._log('openbox.log')}")

    def _wm_ready(self):
        if self.wm.poll() is not None:
            raise RuntimeError(f"openbox ended with status {self.wm.returncode}: {self._log('openbox.log')}")
        out = self.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
        return "window id" in out

    def _log(self, name):
        return log_tail(os.path.join(self.dir, name))

    def run(self, args, check=True):
        """Runs an X tool on the session's display; returns its output."""
        done = subprocess.run(args, env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=30, preexec_fn=_die_with_parent)
        if check and done.returncode != 0:
            raise RuntimeError(f"{' '.join(args)} failed with status {done.returncode}: "
                               f"{done.stderr.decode(errors='replace').strip()}")
        return done.stdout.decode("utf-8", errors="replace")

    def screenshot(self):
        """The whole screen as it is now."""
        blob = subprocess.run(["import", "-display", self.display, "-window", "root",
                               "-depth", "8", "ppm:-"],
                              env=self.env, stdin=subprocess.DEVNULL, capture_output=True,
                              timeout=30, check=True, preexec_fn=_die_with_parent).stdout
        return Image.from_ppm(blob)

    def key(self, *keys):
        """Types keys (xdotool names, such as Tab, shift+Tab, space, Return)
        into the window that has the focus."""
        self.run(["xdotool", "key", "--delay", "30", *keys])

    def click(self, x, y, button=1):
        """Moves the pointer to the screen position (x, y) and clicks there."""
        self.run(["xdotool", "mousemove", str(x), str(y), "click", str(button)])

    def focused_window(self):
        out = self.run(["xdotool", "getwindowfocus", "-f"], check=False).strip()
        return int(out) if out.isdigit() else None
