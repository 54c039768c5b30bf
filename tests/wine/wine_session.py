#!/usr/bin/env python3
"""A Wine prefix made for one run of the Windows tests, in a temporary
directory, with a display of its own (Xvfb and openbox, the end-to-end
tests' XSession).

The prefix gets no Mono, no Gecko and no menu builder (WINEDLLOVERRIDES), so
that nothing is written outside its directory, and the dialog font
"ＭＳ Ｐゴシック" is mapped to IPAPGothic, a Japanese gothic Debian ships. Its
wineserver runs for the whole run, so that the programs under test do not
each start one; when the run ends, or fails, or is interrupted, the
wineserver and every Wine process of the prefix are ended first, then the X
session, and the directory is removed.

As a command it runs another command in such a prefix and passes on its
status:

  wine_session.py [--no-display] [--dpi N] [--] COMMAND [ARG...]

COMMAND sees WINEPREFIX, WINEDLLOVERRIDES, WINEDEBUG and DISPLAY; the
build's emulator tests/wine/wine runs Windows programs in that prefix.
COMMAND runs in a process group of its own: SIGTERM, SIGINT or SIGHUP to
the session is passed on to that group, then every Wine process of the
prefix is ended, and the session ends with 128 + the signal.

Every process started here runs without address-space randomisation (the
personality is this process's own, which children inherit): Debian's
Wine 8 loader sits at a fixed address, and with randomisation its heap
now and then covers the page Wine must map first, at 0x7ffe0000, so that
the process ends at once ("failed to map the shared user data"), about
one start in 8,000.
"""

import argparse
import atexit
import ctypes
import glob
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

_HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(_HERE), "e2e"))

import x_session  # noqa: E402  (the shared X session helpers)
from x_session import XSession, spawn, stop_process, wait_until  # noqa: E402

OPENBOX_RC = os.path.join(_HERE, "openbox-rc.xml")

# The dialog templates' font, and what stands in for it.
FONT_REPLACEMENTS = {"ＭＳ Ｐゴシック": "IPAPGothic"}
FONT_FILE = "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf"

# Programs whose windows Wine keeps to itself, out of the window manager's
# hands. The Win32 backend's in-process tests size a window with SetWindowPos
# and read the size straight back, as on Windows, where the system itself
# manages the windows. A window openbox manages takes the size only once
# openbox has answered, and Wine 8 takes openbox's answers as they come: one
# that comes late, to the request before, sizes the window back (Wine tells
# stale answers by request number, and a late one carries a newer number).
# Sizing a window of its own, Wine asks the X server directly.
UNMANAGED_PROGRAMS = ("pelora_win32_tests.exe",)

BOOT_TIMEOUT = 120.0  # seconds for a new prefix

# What every prefix of the tests loads in place of Wine's own: no Mono, no
# Gecko, no menu builder.
WINEDLLOVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d"


def _find(*candidates):
    for name in candidates:
        path = name if os.path.isabs(name) else shutil.which(name)
        if path and os.access(path, os.X_OK):
            return path
    return None


WINE = _find("/usr/lib/wine/wine64", "wine64", "wine")
WINESERVER = _find("/usr/lib/wine/wineserver", "/usr/lib/wine/wineserver64", "wineserver")


# What WINEDEBUG keeps: none of Wine's messages but its errors about memory,
# so that a start that fails to map its first pages says so.
WINEDEBUG = "-all,err+virtual"

ADDR_NO_RANDOMIZE = 0x0040000
_libc = ctypes.CDLL(None, use_errno=True)


def no_address_randomisation():
    """Turns off address-space randomisation for every program this process
    starts from now on (see above)."""
    current = _libc.personality(0xFFFFFFFF)  # only asks
    if current != -1 and current & ADDR_NO_RANDOMIZE:
        return
    if current == -1 or _libc.personality(current | ADDR_NO_RANDOMIZE) == -1:
        errno = ctypes.get_errno()
        raise OSError(errno, f"cannot turn off address-space randomisation: {os.strerror(errno)}")


def reg_file(keys):
    """The bytes of a .reg file setting {key: {name: value}}: UTF-16 with a
    byte-order mark, the one encoding in which regedit keeps names that are
    not ASCII. Values are strings, or ints for dwords."""
    lines = ["Windows Registry Editor Version 5.00", ""]
    for key, values in keys.items():
        lines.append(f"[{key}]")
        for name, value in values.items():
            quoted = name.replace("\\", "\\\\").replace('"', '\\"')
            if isinstance(value, int):
                lines.append(f'"{quoted}"=dword:{value:08x}')
            else:
                text = value.replace("\\", "\\\\").replace('"', '\\"')
                lines.append(f'"{quoted}"="{text}"')
        lines.append("")
    return "\r\n".join(lines).encode("utf-16")


# Wine's own programs, which stay with the wineserver.
SERVICES = ("services.exe", "winedevice.exe", "plugplay.exe", "svchost.exe", "rpcss.exe",
            "explorer.exe", "conhost.exe", "wineserver")

# In the environment of the program that keeps the desktop open (see
# WinePrefix._hold_desktop), which is the prefix's, not a test's.
DESKTOP_HOLDER = b"PELORA_WINE_DESKTOP_HOLDER=1\0"


def prefix_processes(prefix, holder_too=False):
    """(pid, command line) of every process running in that prefix (the
    desktop holder only when holder_too)."""
    found = []
    marker = b"WINEPREFIX=" + prefix.encode() + b"\0"
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/environ", "rb") as f:
                environ = f.read()
                if marker not in environ or DESKTOP_HOLDER in environ and not holder_too:
                    continue
            with open(f"/proc/{entry}/stat", "rb") as f:
                if f.read().rsplit(b")", 1)[-1].split()[0] == b"Z":
                    continue  # ended, not yet reaped
            with open(f"/proc/{entry}/cmdline", "rb") as f:
                cmdline = f.read().replace(b"\0", b" ").decode(errors="replace").strip()
        except OSError:
            continue
        found.append((int(entry), cmdline))
    return found


def prefix_programs(prefix):
    """The Windows programs running in the prefix, Wine's own services left
    out (so are the Unix processes that merely carry WINEPREFIX, such as the
    tests themselves)."""
    def program(cmdline):
        name = cmdline.split(" ")[0].replace("\\", "/").rsplit("/", 1)[-1].lower()
        return name.endswith(".exe") and not any(service in name for service in SERVICES)

    return [(pid, cmd) for pid, cmd in prefix_processes(prefix) if program(cmd)]


def wait_prefix_idle(prefix, timeout=60):
    """Waits until no program runs in the prefix but Wine's own services;
    returns the programs still running then."""
    wait_until(lambda: not prefix_programs(prefix), timeout, 0.05)
    return prefix_programs(prefix)


class WinePrefix:
    """A new prefix with its own persistent wineserver.

    env holds what a Wine process needs (given base_env, such as an X
    session's, underneath); run() runs a Windows program there."""

    def __init__(self, base_env=None, dpi=None):
        if not WINE or not WINESERVER:
            raise RuntimeError("Wine not found: install the Debian package wine64")
        if not os.path.exists(FONT_FILE):
            raise RuntimeError(f"{FONT_FILE} not found: install the Debian package fonts-ipafont-gothic")
        no_address_randomisation()
        self.dir = tempfile.mkdtemp(prefix="pelora-wine-")
        x_session._temp_dirs.append(self.dir)
        self.path = os.path.join(self.dir, "prefix")
        os.makedirs(self.path)
        # Debian's wineserver keeps its socket in a new folder under TMPDIR:
        # here, so that it goes with the prefix.
        self.tmp = os.path.join(self.dir, "tmp")
        os.makedirs(self.tmp)
        self.env = dict(base_env if base_env is not None else os.environ)
        self.env.update({
            "WINEPREFIX": self.path,
            "WINEARCH": "win64",
            # No Mono and no Gecko, so that no installer prompt appears; no
            # menu builder, which would write the .desktop files of every
            # shortcut made into the caller's home folder.
            "WINEDLLOVERRIDES": WINEDLLOVERRIDES,
            "WINEDEBUG": WINEDEBUG,
            "WINESERVER": WINESERVER,
            "TMPDIR": self.tmp,
        })
        self.server = None
        self.desktop_holder = None
        try:
            self._boot()
            keys = {r"HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements": dict(FONT_REPLACEMENTS)}
            for program in UNMANAGED_PROGRAMS:
                keys[rf"HKEY_CURRENT_USER\Software\Wine\AppDefaults\{program}\X11 Driver"] = {"Managed": "N"}
            if dpi:
                keys[r"HKEY_CURRENT_USER\Control Panel\Desktop"] = {"LogPixels": int(dpi)}
            self.import_reg(keys)
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()

    def _log(self, name):
        return open(os.path.join(self.dir, name), "ab")

    def _boot(self):
        with self._log("wineserver.log") as log:
            # -f: in the foreground, so that it is a child of ours and is
            # stopped with us; -p: it stays when no Wine process is left.
            self.server = spawn([WINESERVER, "-f", "-p"], env=self.env, stdin=subprocess.DEVNULL,
                                stdout=log, stderr=log)
        # A program started before the server listens would find its folder
        # but no socket in it.
        socket = os.path.join(self.tmp, "wine-*", "server-*", "socket")
        if not wait_until(lambda: glob.glob(socket) or self.server.poll() is not None, 30.0, 0.02) \
                or self.server.poll() is not None:
            raise RuntimeError(f"the wineserver did not start: {self._log_text('wineserver.log')}")
        # The first program makes the prefix and starts Wine's own services,
        # which stay with the wineserver and keep the output files of the
        # program that started them: a log here, never a test's pipe.
        with self._log("boot.log") as log:
            done = subprocess.run([WINE, "wineboot", "--init"], env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=log, stderr=log, timeout=BOOT_TIMEOUT)
        if done.returncode != 0:
            raise RuntimeError(f"wineboot ended with status {done.returncode}: {self.boot_log()}")
        self.run(["cmd", "/c", "exit"])
        self._hold_desktop()

    def _hold_desktop(self):
        """Keeps the desktop open for the whole run, part of the prefix's
        set-up rather than of the first test that needs it.

        The desktop process (explorer.exe /desktop, which holds the
        connection to the X server) closes a few seconds after the last
        program of the prefix ends; the next program that touches the
        window system (loads an icon, makes a window) then starts it again.
        Inside a test that costs the start, and the desktop process keeps the
        test's output pipe, which it inherits, so CTest counts the test as
        running until the desktop closes again, after the last window of the
        run: 55-73 s for the first resource test that loads an icon, against
        0.2 s on its own. A program that waits until the wineserver ends,
        with its output in a log, keeps the desktop from closing."""
        with self._log("desktop.log") as log:
            self.desktop_holder = spawn([WINE, "cmd", "/c", "pause"],
                                        env=dict(self.env, PELORA_WINE_DESKTOP_HOLDER="1"),
                                        stdin=subprocess.PIPE, stdout=log, stderr=log)

    def boot_log(self):
        return self._log_text("boot.log")

    def _log_text(self, name):
        try:
            with open(os.path.join(self.dir, name), encoding="utf-8", errors="replace") as f:
                return f.read().strip()[-2000:]
        except OSError:
            return ""

    def run(self, args, timeout=60, check=True, **kwargs):
        """Runs a Windows program (wine's first argument onwards) to its end."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        kwargs.setdefault("capture_output", "stdout" not in kwargs and "stderr" not in kwargs)
        done = subprocess.run([WINE, *args], env=self.env, timeout=timeout, **kwargs)
        if check and done.returncode != 0:
            raise RuntimeError(f"wine {' '.join(args)} ended with status {done.returncode}")
        return done

    def import_reg(self, keys):
        path = os.path.join(self.dir, "settings.reg")
        with open(path, "wb") as f:
            f.write(reg_file(keys))
        self.run(["regedit", "/S", self.windows_path(path)])

    def windows_path(self, path):
        """A Unix path as Wine's Z: drive shows it."""
        return "Z:" + os.path.abspath(path).replace("/", "\\")

    def drive_c(self):
        return os.path.join(self.path, "drive_c")

    def programs(self):
        """The processes of the prefix that are not Wine's own services."""
        return prefix_programs(self.path)

    def wait_idle(self, timeout=60):
        """Waits until no program runs in the prefix but Wine's own services,
        such as an uninstaller that went on in the background; returns the
        programs still running then."""
        return wait_prefix_idle(self.path, timeout)

    def _server_env(self):
        env = dict(self.env)
        env.pop("DISPLAY", None)
        return env

    def close(self):
        """Ends every Wine process of the prefix and its wineserver, and
        removes the prefix."""
        if self.server is not None:
            subprocess.run([WINESERVER, "-k"], env=self._server_env(), stdin=subprocess.DEVNULL,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30, check=False)
            if not wait_until(lambda: self.server.poll() is not None, 10.0, 0.05):
                print("wine_session: the wineserver did not end; killing it", file=sys.stderr)
            stop_process(self.server)
            self.server = None
            # A process the server no longer knows, such as one that was
            # still starting, must not outlive the prefix either.
            for pid, cmdline in prefix_processes(self.path):
                print(f"wine_session: {cmdline} (pid {pid}) outlived the wineserver; killing it",
                      file=sys.stderr)
                try:
                    os.kill(pid, signal.SIGKILL)
                except OSError:
                    pass
        if self.desktop_holder is not None:
            stop_process(self.desktop_holder)  # ended with the wineserver; reaped here
            self.desktop_holder.stdin.close()
            self.desktop_holder = None
        shutil.rmtree(self.dir, ignore_errors=True)
        if self.dir in x_session._temp_dirs:
            x_session._temp_dirs.remove(self.dir)


class WineSession:
    """An X session (unless display is false) and a prefix on it. Closing
    ends the wineserver before the X server."""

    def __init__(self, display=True, dpi=None):
        self.x = None
        self.prefix = None
        try:
            if display:
                self.x = XSession(openbox_rc=OPENBOX_RC)
            self.prefix = WinePrefix(self.x.env if self.x else _without_display(os.environ), dpi=dpi)
        except BaseException:
            self.close()
            raise

    @property
    def env(self):
        return self.prefix.env

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        self.close()

    def close(self):
        if self.prefix:
            self.prefix.close()
            self.prefix = None
        if self.x:
            self.x.close()
            self.x = None


def _without_display(env):
    return {k: v for k, v in env.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}


class Stopped(Exception):
    """A signal asked the session to stop."""

    def __init__(self, signum):
        super().__init__(signal.Signals(signum).name)
        self.signum = signum


def _stop(signum, _frame):
    # Once: the cleanup that follows is not itself cut short.
    for sig in STOP_SIGNALS:
        signal.signal(sig, signal.SIG_IGN)
    raise Stopped(signum)


STOP_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)
COMMAND_GRACE = 10.0  # seconds for the command to end after the signal


def _stop_command(proc, signum):
    """Passes the signal to the command's process group; what is left of
    the group after COMMAND_GRACE seconds is killed."""
    try:
        os.killpg(proc.pid, signum)
        proc.wait(timeout=COMMAND_GRACE)
    except subprocess.TimeoutExpired:
        pass
    except ProcessLookupError:
        return
    try:
        os.killpg(proc.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    proc.wait()


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--no-display", action="store_true", help="no X session: console programs only")
    parser.add_argument("--dpi", type=int, help="the prefix's LogPixels (96 by default)")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    start = time.monotonic()
    for sig in STOP_SIGNALS:
        signal.signal(sig, _stop)
    try:
        with WineSession(display=not args.no_display, dpi=args.dpi) as session:
            print(f"wine_session: prefix {session.prefix.path} ready in {time.monotonic() - start:.1f} s"
                  + (f" on display {session.x.display}" if session.x else ""), flush=True)
            env = dict(session.env, PELORA_WINE_SESSION="1")
            proc = subprocess.Popen(command, env=env, preexec_fn=os.setpgrp)
            try:
                status = proc.wait()
            except Stopped as stopped:
                _stop_command(proc, stopped.signum)
                raise
            for sig in STOP_SIGNALS:  # the cleanup is not cut short
                signal.signal(sig, signal.SIG_IGN)
        return status
    except Stopped as stopped:
        print(f"wine_session: stopped by {stopped}", file=sys.stderr, flush=True)
        return 128 + stopped.signum


if __name__ == "__main__":
    atexit.register(x_session._stop_all)
    sys.exit(main(sys.argv[1:]))
