"""Faults injected from outside the programs, a table of them: resource
limits, one allocation failing at every number of a pelora-render run,
X servers that are full, refuse the client or are stopped, D-Bus buses
that are stopped. Each row is checked for the status, exactly one line on
standard error in the program's form, the output file left as it was or
whole, and nothing left behind; the time to the end or to the window is
bounded by the harness's waits (no duration is asserted)."""

import contextlib
import os
import resource
import signal
import socket
import struct
import subprocess
import tempfile
import unittest

from pelora_app import PeloraApp, program_path
from x_session import START_TIMEOUT, XSession, caller_env, first_line, spawn, stop_process, wait_until

RENDER_TOOL = os.environ.get("PELORA_RENDER_EXE", "")
SHIM = os.environ.get("PELORA_FAIL_ALLOCATION_LIB", "")
OLD_BYTES = b"the file as it was before the run\n"
OUT_OF_MEMORY = "pelora-render: out of memory\n"
# An X connection's set-up request: little-endian, protocol 11.0, no authorisation.
X_SETUP_REQUEST = struct.pack("<cxHHHHxx", b"l", 11, 0, 0, 0)


def limited(resource_id, value):
    """A preexec_fn that sets one resource limit, soft and hard, in the child."""
    return lambda: resource.setrlimit(resource_id, (value, value))


def run_tool(args, cwd, env=None, preexec_fn=None):
    """pelora-render run to its end; fails after 60 s."""
    return subprocess.run([RENDER_TOOL, *args], cwd=cwd, env=env, preexec_fn=preexec_fn, stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=60)


class RenderToolFaultTest(unittest.TestCase):
    maxDiff = None

    def whole_image(self, name):
        """The bytes pelora-render writes for name when nothing fails."""
        with tempfile.TemporaryDirectory(prefix="pelora-fault-") as tmp:
            run_tool([name], tmp).check_returncode()
            with open(os.path.join(tmp, name), "rb") as f:
                return f.read()

    def allocations(self, name):
        """How many allocations a whole run writing name makes."""
        with tempfile.TemporaryDirectory(prefix="pelora-fault-") as tmp:
            count_file = os.path.join(tmp, "count")
            run_tool([name], tmp, env=dict(os.environ, LD_PRELOAD=SHIM, PELORA_ALLOCATIONS_FILE=count_file)
                     ).check_returncode()
            with open(count_file, encoding="ascii") as f:
                return int(f.read())

    def check_run(self, what, name, whole, env=None, preexec_fn=None):
        """One run over an old file called name: it ends with status 0 and
        the whole image, or with status 1, the one line and the old file;
        nothing else is left in the folder."""
        with tempfile.TemporaryDirectory(prefix="pelora-fault-") as tmp:
            target = os.path.join(tmp, name)
            with open(target, "wb") as f:
                f.write(OLD_BYTES)
            done = run_tool([name], tmp, env=env, preexec_fn=preexec_fn)
            with open(target, "rb") as f:
                now = f.read()
            err = done.stderr.decode("utf-8", errors="replace")
            outcome = (done.returncode, err, now == whole if done.returncode == 0 else now == OLD_BYTES)
            self.assertIn(outcome, [(0, "", True), (1, OUT_OF_MEMORY, True)], f"{what}: status, stderr, file")
            self.assertEqual(sorted(os.listdir(tmp)), [name], f"{what}: left behind")
            return done.returncode

    def check_standard_output_run(self, what, name, whole, env=None, preexec_fn=None):
        """One run writing name's format to standard output: status 0 and
        the whole image, or status 1, the one line and nothing written."""
        with tempfile.TemporaryDirectory(prefix="pelora-fault-") as tmp:
            done = run_tool(["--format", name.rsplit(".", 1)[1], "-"], tmp, env=env, preexec_fn=preexec_fn)
            err = done.stderr.decode("utf-8", errors="replace")
            expected = {0: ("", whole), 1: (OUT_OF_MEMORY, b"")}
            self.assertIn(done.returncode, expected, f"{what}: status; stderr: {err!r}")
            expected_err, expected_out = expected[done.returncode]
            self.assertEqual((err, done.stdout == expected_out), (expected_err, True), f"{what}: stderr, output")
            self.assertEqual(os.listdir(tmp), [], f"{what}: left behind")

    def test_every_failed_allocation_and_memory_limit(self):
        for name in ("picture.png", "picture.ppm"):
            with self.subTest(format=name):
                whole = self.whole_image(name)
                count = self.allocations(name)
                self.assertGreater(count, 0, "the shim counts no allocation")
                # Every allocation number of the run, and one past its end,
                # where nothing fails.
                failed = 0
                for number in range(1, count + 2):
                    env = dict(os.environ, LD_PRELOAD=SHIM, PELORA_FAIL_ALLOCATION=str(number))
                    failed += self.check_run(f"{name}, allocation {number} of {count} fails", name, whole, env=env)
                    self.check_standard_output_run(f"{name} to standard output, allocation {number} fails", name,
                                                   whole, env=env)
                self.assertGreater(failed, 0, f"{name}: no failed allocation reached the tool")
                # Address space from what the loader needs to what the run needs.
                for kib in range(7000, 11001, 250):
                    self.check_run(f"{name}, ulimit -v {kib}", name, whole,
                                   preexec_fn=limited(resource.RLIMIT_AS, kib << 10))
                    self.check_standard_output_run(f"{name} to standard output, ulimit -v {kib}", name, whole,
                                                   preexec_fn=limited(resource.RLIMIT_AS, kib << 10))


def x_setup_reply(display_number):
    """The status byte and reason of an X server's answer to a new client
    with no authorisation (the reason empty on success), on its Unix
    socket; the socket is returned open, so that it holds its place."""
    sock = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    sock.settimeout(START_TIMEOUT)
    sock.connect(f"/tmp/.X11-unix/X{display_number}")
    sock.sendall(X_SETUP_REQUEST)
    head = b""
    while len(head) < 8:
        chunk = sock.recv(8 - len(head))
        if not chunk:
            raise RuntimeError("the X server closed the connection during its set-up")
        head += chunk
    status, reason_length = head[0], head[1]
    reason = b""
    if status == 0:
        while len(reason) < reason_length:
            reason += sock.recv(reason_length - len(reason))
    return sock, status, reason.decode("latin-1")


@contextlib.contextmanager
def x_server(tmp, *args):
    """An Xvfb with these arguments, its display number yielded."""
    read_end, write_end = os.pipe()
    with open(os.path.join(tmp, "xvfb.log"), "wb") as log:
        proc = spawn(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp", "-noreset", *args],
                     pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    os.close(write_end)
    try:
        number = first_line(read_end, "Xvfb", os.path.join(tmp, "xvfb.log"))
        os.close(read_end)
        yield proc, number
    finally:
        os.kill(proc.pid, signal.SIGCONT)
        stop_process(proc)


@contextlib.contextmanager
def stopped(proc):
    """proc held stopped (SIGSTOP), and let go again afterwards."""
    os.kill(proc.pid, signal.SIGSTOP)
    try:
        yield
    finally:
        os.kill(proc.pid, signal.SIGCONT)


class ProgramFaultTest(unittest.TestCase):
    maxDiff = None
    WINDOW = "pelora: cannot open a window: "

    def run_program(self, tmp, env, preexec_fn=None):
        """The program run to its end on X11 with only standard input,
        output and error open, env's variables set (or, None, removed);
        fails after 60 s."""
        run_env = caller_env("WAYLAND_DISPLAY", "XAUTHORITY")
        run_env.update({"QT_QPA_PLATFORM": "xcb", "XDG_RUNTIME_DIR": tmp, "HOME": tmp})
        for key, value in env.items():  # None removes a variable
            if value is None:
                run_env.pop(key)
            else:
                run_env[key] = value
        return subprocess.run([program_path()], env=run_env, preexec_fn=preexec_fn, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=60)

    def assert_one_line(self, done, line_start, what):
        err = done.stderr.decode("utf-8", errors="replace")
        self.assertEqual(done.returncode, 1, f"{what}: status; stderr: {err!r}")
        self.assertEqual(len(err.splitlines()), 1, f"{what}: one line on stderr: {err!r}")
        self.assertTrue(err.startswith(line_start) and err.endswith("\n"), f"{what}: {err!r}")

    def test_each_start_up_fault_named_in_one_line(self):
        with tempfile.TemporaryDirectory(prefix="pelora-fault-") as tmp:
            with x_server(tmp, "-maxclients", "64") as (_, number):
                display = {"DISPLAY": f":{number}"}
                # Too few descriptors: what libxcb, GLib and Qt each did wrong below 10.
                for limit in (4, 5, 6, 7, 8):
                    done = self.run_program(tmp, display, limited(resource.RLIMIT_NOFILE, limit))
                    self.assert_one_line(done, f"{self.WINDOW}too few file descriptors (ulimit -n {limit} with 3 open;",
                                         f"{limit} descriptors")
                for mib in (90, 100, 200):
                    done = self.run_program(tmp, display, limited(resource.RLIMIT_AS, mib << 20))
                    self.assert_one_line(done, f"{self.WINDOW}too little address space (ulimit -v {mib << 10} KiB;",
                                         f"{mib} MiB of address space")
                # A full server: every place taken, until one is refused with the server's reason.
                held = []
                try:
                    while True:
                        sock, status, reason = x_setup_reply(number)
                        held.append(sock)
                        if status == 0:
                            break
                        self.assertLess(len(held), 100, "the server takes more than 64 clients")
                    full = f"the X server at DISPLAY=:{number} takes no more clients (it says: {reason.strip()})\n"
                    # X11 asked for, and by default, Wayland first (no compositor here, WAYLAND_DISPLAY unset).
                    for platform, causes in (("xcb", full),
                                             (None, f"no Wayland compositor (WAYLAND_DISPLAY is not set); {full}")):
                        done = self.run_program(tmp, dict(display, QT_QPA_PLATFORM=platform))
                        self.assert_one_line(done, self.WINDOW + causes, f"a full X server, QT_QPA_PLATFORM={platform}")
                finally:
                    for sock in held:
                        sock.close()

            auth = os.path.join(tmp, "server.auth")
            subprocess.run(["xauth", "-f", auth, "add", ":0", ".", os.urandom(16).hex()], check=True,
                           capture_output=True, timeout=30)
            with x_server(tmp, "-auth", auth) as (_, number):
                sock, status, reason = x_setup_reply(number)
                sock.close()
                self.assertEqual(status, 0, "the server takes a client with no authorisation")
                done = self.run_program(tmp, {"DISPLAY": f":{number}", "XAUTHORITY": os.path.join(tmp, "none")})
                self.assert_one_line(done, f"{self.WINDOW}the X server at DISPLAY=:{number} refuses this client "
                                           f"(it says: {reason.strip()})\n", "a refused authorisation")

            with x_server(tmp) as (proc, number), stopped(proc):
                done = self.run_program(tmp, {"DISPLAY": f":{number}"})
                self.assert_one_line(done, f"{self.WINDOW}the X server at DISPLAY=:{number} took the connection "
                                           "but does not answer", "a stopped X server")

    def test_window_shows_past_a_stopped_bus(self):
        # name; what is started and which process of it stopped (a
        # function of the session, returning the process and the
        # program's environment); the start of the warning line.
        cases = [
            ("the session bus stopped", lambda session: (session_bus(session), {}),
             "pelora: the D-Bus session bus does not answer"),
            ("the bus AT_SPI_BUS_ADDRESS names stopped", bus_of_its_own,
             "pelora: the accessibility bus (AT_SPI_BUS_ADDRESS) does not answer"),
            ("the accessibility service stopped", lambda session: (accessibility_service(session)[0], {}),
             "pelora: the accessibility service (org.a11y.Bus) does not answer"),
            ("the accessibility bus the service names stopped", lambda session: (accessibility_service(session)[1], {}),
             "pelora: the accessibility bus does not answer"),
        ]
        for name, make, warning in cases:
            with self.subTest(case=name), XSession() as session:
                proc, env = make(session)
                with stopped(proc):
                    app = PeloraApp(session, env=env)  # fails unless the window shows within the start time-out
                    err = app.stderr()
                    self.assertEqual(len(err.splitlines()), 1, f"{name}: one line on stderr: {err!r}")
                    self.assertTrue(err.startswith(warning), f"{name}: {err!r}")
                    self.assertTrue(app.alive(), name)


def session_bus(session):
    """The session's own dbus-daemon."""
    return next(p for p in session._procs if p.args[0] == "dbus-daemon")


def bus_of_its_own(session):
    """A second bus daemon in the session, and AT_SPI_BUS_ADDRESS naming it."""
    read_end, write_end = os.pipe()
    bus = session.spawn(["dbus-daemon", "--session", "--nofork", "--nopidfile", f"--print-address={write_end}",
                         f"--address=unix:dir={session.dir}"],
                        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    try:
        return bus, {"AT_SPI_BUS_ADDRESS": first_line(read_end, "dbus-daemon", os.devnull)}
    finally:
        os.close(read_end)


class Child:
    """A process the harness did not start itself, by its pid."""

    def __init__(self, pid):
        self.pid = pid


def accessibility_service(session):
    """at-spi-bus-launcher on the session's bus, once it owns org.a11y.Bus,
    and the accessibility bus daemon it started."""
    launcher = session.spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ask = ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
           "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"]

    def ready():
        """The bus daemon's pid once the launcher has it and owns the name."""
        if launcher.poll() is not None:
            raise RuntimeError(f"at-spi-bus-launcher ended with status {launcher.returncode}")
        with open(f"/proc/{launcher.pid}/task/{launcher.pid}/children", encoding="ascii") as f:
            children = f.read().split()
        return len(children) == 1 and "boolean true" in session.run(ask, check=False) and int(children[0])

    bus = wait_until(ready, START_TIMEOUT, 0.05)
    if not bus:
        raise RuntimeError("at-spi-bus-launcher did not take org.a11y.Bus with its bus running")
    return launcher, Child(bus)


if __name__ == "__main__":
    unittest.main()
