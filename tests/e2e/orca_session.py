"""A private screen-reader session for the end-to-end tests: an XSession
(Xvfb and openbox) with the accessibility bus, speech-dispatcher speaking
through espeak-ng into a null audio output, and Orca logging what it says.

Run inside a private D-Bus session (dbus-run-session). Everything lives in
the session's temporary folder: Orca's settings and debug log,
speech-dispatcher's configuration, socket and log, the runtime folder and,
where the system has not generated them, the locales the test runs the
program in. Every process is started here and stopped by its pid."""

import os
import re
import shutil
import subprocess
import sys

from gi.repository import Gio, GLib

from x_session import WAIT_SCALE, XSession, stop_process, wait_until

ORCA_START_TIMEOUT = 60.0 * WAIT_SCALE  # seconds for Orca to come up and speak
ORCA_SPEECH_TIMEOUT = 30.0 * WAIT_SCALE  # seconds for Orca to say what a key brings

# Orca with its debug log written line by line, for the waits on what it says.
ORCA_LINE_LOG = os.path.join(os.path.dirname(os.path.abspath(__file__)), "orca_line_log.py")

# One utterance: "HH:MM:SS.micro - SPEECH OUTPUT: 'text' {...}".
_SPEECH = re.compile(r"^(\d\d):(\d\d):(\d\d\.\d+) - SPEECH OUTPUT: '(.*)' ?\{", re.MULTILINE)


def installed_locales():
    out = subprocess.run(["locale", "-a"], capture_output=True, text=True, check=True).stdout
    return {name.lower().replace("-", "") for name in out.split()}


def make_locales(names, folder):
    """A LOCPATH folder that holds the locales among `names` (such as
    "ja_JP.UTF-8") that the system lacks, compiled there by localedef from
    the system's sources; None when the system has them all."""
    have = installed_locales()
    missing = [n for n in names if n.lower().replace("-", "") not in have]
    if not missing:
        return None
    os.makedirs(folder, exist_ok=True)
    for name in missing:
        source, charmap = name.split(".")
        done = subprocess.run(["localedef", "-i", source, "-f", charmap, os.path.join(folder, name)],
                              capture_output=True, text=True)
        # localedef warns (status 1) on sources it still compiles.
        if not os.path.isdir(os.path.join(folder, name)):
            raise RuntimeError(f"localedef could not make {name}: {done.stderr.strip()}")
    return folder


class OrcaSession(XSession):
    """XSession plus the accessibility bus, speech-dispatcher and, once
    start_orca() is called, Orca. `locales` are the locales the session's
    programs may run in."""

    def __init__(self, locales=("en_US.UTF-8", "ja_JP.UTF-8")):
        self.locales = locales
        # The caller's bus, where this process finds the program and Orca.
        super().__init__(caller_bus=True)

    def _start(self):
        super()._start()
        locpath = make_locales(self.locales, os.path.join(self.dir, "locales"))
        if locpath:
            self.env["LOCPATH"] = locpath
        self._start_accessibility_bus()
        self._start_speech()

    def _start_accessibility_bus(self):
        with open(os.path.join(self.dir, "at-spi-bus.log"), "wb") as log:
            self.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], stdout=log, stderr=log)
        # The launcher puts the bus's address on the root window once the bus runs.
        if not wait_until(lambda: "unix:" in self.run(["xprop", "-root", "AT_SPI_BUS"], check=False),
                          ORCA_START_TIMEOUT, 0.1):
            raise RuntimeError(f"the accessibility bus did not come up: {self._log('at-spi-bus.log')}")

    def _start_speech(self):
        # The system's configuration with the audio going to libao, whose
        # null driver takes it: there is no sound card, and espeak-ng's module
        # would hang on a second utterance trying pulse or alsa.
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "speech-dispatcher")
        shutil.copytree("/etc/speech-dispatcher", config, symlinks=True)
        with open(os.path.join(config, "speechd.conf"), "a", encoding="utf-8") as f:
            f.write('\nAudioOutputMethod "libao"\nDefaultModule espeak-ng\n')
        with open(os.path.join(self.env["HOME"], ".libao"), "w", encoding="utf-8") as f:
            f.write("default_driver=null\n")
        socket = os.path.join(self.env["XDG_RUNTIME_DIR"], "speech-dispatcher", "speechd.sock")
        os.makedirs(os.path.dirname(socket), mode=0o700, exist_ok=True)
        self.env["SPEECHD_ADDRESS"] = f"unix_socket:{socket}"
        logs = os.path.join(self.dir, "speechd-logs")
        os.makedirs(logs)
        with open(os.path.join(self.dir, "speechd.log"), "wb") as log:
            # In the foreground, never ending for want of clients: stopped
            # with the session.
            self.spawn(["speech-dispatcher", "--run-single", "--timeout", "0", "--config-dir", config,
                        "--socket-path", socket, "--log-dir", logs], stdout=log, stderr=log)
        if not wait_until(lambda: os.path.exists(socket), ORCA_START_TIMEOUT, 0.1):
            raise RuntimeError(f"speech-dispatcher did not come up: {self._log('speechd.log')}")

    def _orca_settings(self):
        return os.path.join(self.env["XDG_DATA_HOME"], "orca", "user-settings.conf")

    def start_orca(self, env=None, settings=None):
        """Starts Orca with settings of its own first start (made in a
        throwaway run), mouse review off so that where the pointer rests says
        nothing, and `settings` ({name: true or false}) besides, and its
        debug log in the session; returns once it listens for the programs'
        events."""
        run_env = dict(self.env, **(env or {}))
        with open(os.path.join(self.dir, "orca-first.log"), "wb") as log:
            first = self.spawn(["orca"], env=run_env, stdout=log, stderr=log)
        made = wait_until(lambda: os.path.exists(self._orca_settings()), ORCA_START_TIMEOUT, 0.2)
        self._procs.remove(first)
        stop_process(first)
        if not made:
            raise RuntimeError(f"Orca wrote no settings on its first start: {self._log('orca-first.log')}")
        with open(self._orca_settings(), encoding="utf-8") as f:
            text = f.read()
        for name, value in dict({"enableMouseReview": False}, **(settings or {})).items():
            text, n = re.subn(rf'"{name}": *(true|false)', f'"{name}": {str(value).lower()}', text)
            if n == 0:
                # A setting its scripts set only when it is missing, such as
                # the web script's sayAllOnLoad: given among the general ones.
                text, n = re.subn(r'"general": *\{', f'"general": {{"{name}": {str(value).lower()}, ', text)
            if n != 1:
                raise RuntimeError(f"Orca's first settings do not hold {name} or have no general settings")
        with open(self._orca_settings(), "w", encoding="utf-8") as f:
            f.write(text)

        self.orca_log = os.path.join(self.dir, "orca-debug.log")
        self._said, self._read, self._past_midnight = [], 0, 0
        orca = shutil.which("orca", path=run_env.get("PATH"))
        with open(os.path.join(self.dir, "orca.log"), "wb") as log:
            self.orca = self.spawn([sys.executable, ORCA_LINE_LOG, orca, "--debug-file", self.orca_log], env=run_env,
                                   stdout=log, stderr=log)
        # It logs in blocks: its start is seen as the log's first block, and
        # as its listening on the bus.
        if not wait_until(lambda: os.path.exists(self.orca_log) and os.path.getsize(self.orca_log) > 0,
                          ORCA_START_TIMEOUT, 0.2):
            raise RuntimeError(f"Orca wrote no debug log after its start: {self._log('orca.log')}")
        # Orca refuses to start beside another Orca of the same user (its
        # pgrep), in any session: it says so and ends.
        if not wait_until(lambda: self.orca.poll() is not None or self._orca_listens(), ORCA_START_TIMEOUT, 0.2) \
                or self.orca.poll() is not None:
            raise RuntimeError(f"Orca ended or never listened for events: {self._log('orca.log')}")

    def _orca_listens(self):
        """True once a screen reader listens on the accessibility bus for
        the events it presents: Orca is ready."""
        session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        address = session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus", "GetAddress", None,
                                    GLib.VariantType("(s)"), Gio.DBusCallFlags.NONE, 10000, None)[0]
        flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
        bus = Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
        try:
            events = bus.call_sync("org.a11y.atspi.Registry", "/org/a11y/atspi/registry", "org.a11y.atspi.Registry",
                                   "GetRegisteredEvents", None, GLib.VariantType("(a(ss))"),
                                   Gio.DBusCallFlags.NONE, 10000, None)[0]
        finally:
            bus.close_sync(None)
        # Named as on the bus: "Object:StateChanged:Showing", which an
        # announcement comes as.
        return any(name.lower().startswith("object:statechanged:showing") for _, name in events)

    def stop_orca(self):
        """Stops Orca, which writes out the rest of its debug log as it ends
        (it writes the log in blocks, not line by line)."""
        self._procs.remove(self.orca)
        stop_process(self.orca, grace=10.0)

    def speech(self):
        """What Orca has said so far, as (seconds since midnight, utterance)
        in order, from its debug log, which it writes line by line."""
        with open(self.orca_log, "rb") as f:
            f.seek(self._read)
            new = f.read()
        # Whole lines only: the last may still be being written.
        new = new[:new.rfind(b"\n") + 1]
        self._read += len(new)
        for hours, minutes, seconds, text in _SPEECH.findall(new.decode("utf-8", errors="replace")):
            at = int(hours) * 3600 + int(minutes) * 60 + float(seconds) + self._past_midnight
            if self._said and at < self._said[-1][0]:
                self._past_midnight += 86400
                at += 86400
            self._said.append((at, text))
        return list(self._said)

    def wait_said(self, start, wanted, what):
        """Waits until Orca has said, at or after utterance number `start`,
        something of which wanted(text) is true; returns the number of the
        utterance after it. Raises AssertionError, naming `what` and what was
        said, when Orca says no such thing in time."""
        def said():
            texts = [text for _, text in self.speech()[start:]]
            return next((start + i + 1 for i, text in enumerate(texts) if wanted(text)), None)

        found = wait_until(said, ORCA_SPEECH_TIMEOUT, 0.05)
        if found is None:
            raise AssertionError(f"Orca never said {what}: {[t for _, t in self.speech()[start:]]}")
        return found

