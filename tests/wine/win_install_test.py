"""The Windows installer under Wine: a silent install puts pelora.exe,
pelora-render.exe, the licence and the icon under Program Files with a
Start-menu shortcut and a registered uninstaller; the installed program runs
to its first frame; a silent uninstall takes every file and the registration
away again. With Pelora running, install and uninstall change nothing and
say so in their status; a newer version installed is never replaced by this
one, and the same version reinstalls. Nothing is written into the home
folder."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import pe_file
import wine_session
from display import picture_problem
from pelora_facts import IDOK
from wine_program import Control, Display, WineProgram, frame_buffer_picture, probe, wine, windows
from x_session import spawn, stop_process, wait_until

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelora"
VERSION = os.environ.get("PELORA_VERSION", "")
NEWER_VERSION = os.environ.get("PELORA_NEWER_VERSION", "")
INSTALLED = ("LICENSE.txt", "Uninstall.exe", "pelora-render.exe", "pelora.exe", "pelora.ico")

# The installer's and the uninstaller's exit status.
STATUS_RUNNING = 3
STATUS_NEWER_INSTALLED = 4

# Where Wine writes into the home folder when it is let: its menu builder's
# .desktop, .directory, menu and icon files, and a default prefix.
HOME_WATCHED = (".local/share/applications", ".local/share/desktop-directories", ".local/share/icons",
                ".local/share/mime", ".config/menus", ".wine")


def files_under(root):
    """Every file below root, Wine's temporary folders left out."""
    found = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d.lower() != "temp"]
        found.update(os.path.relpath(os.path.join(folder, f), root) for f in files)
    return found


def home_state():
    """What Wine could have written in the home folder: the names at its top
    and in .local/share and .config, and every file, with its size and time,
    in the folders of HOME_WATCHED."""
    home = os.path.expanduser("~")
    state = {}
    for folder in ("", ".local", ".local/share", ".config"):
        path = os.path.join(home, folder)
        state[folder] = sorted(os.listdir(path)) if os.path.isdir(path) else None
    for folder in HOME_WATCHED:
        for where, _, files in os.walk(os.path.join(home, folder)):
            for name in files:
                path = os.path.join(where, name)
                info = os.lstat(path)
                state[os.path.relpath(path, home)] = (info.st_size, info.st_mtime_ns)
    return state


def registered():
    """The uninstaller's registration as {name: value}; empty when the key
    is not there. A query that fails for any other reason is an error that
    shows reg's own words: an empty answer from a failed query would read as
    nothing registered, and asking again would hide why it failed."""
    done = wine(["reg", "query", UNINSTALL_KEY, "/reg:64"])
    if done.returncode != 0:
        if b"Unable to find the specified registry key" in done.stdout + done.stderr:
            return {}
        raise RuntimeError(f"reg query {UNINSTALL_KEY} failed with status {done.returncode}: "
                           f"{(done.stdout + done.stderr).decode('utf-8', errors='replace')}")
    values = {}
    for line in done.stdout.decode("utf-8", errors="replace").replace("\r", "").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) > 2 else ""
    return values


def shortcut_icon(path):
    """The icon location a shell link (.lnk) names, or None."""
    with open(path, "rb") as f:
        data = f.read()
    flags = struct.unpack_from("<I", data, 20)[0]
    pos = 76  # after the header
    if flags & 0x1:  # a target ID list, its size first
        pos += 2 + struct.unpack_from("<H", data, pos)[0]
    if flags & 0x2:  # link info, its size first
        pos += struct.unpack_from("<I", data, pos)[0]
    unit = 2 if flags & 0x80 else 1
    # The strings in order: name, relative path, working folder, arguments,
    # icon location; each one there when its flag is set.
    for bit in (0x4, 0x8, 0x10, 0x20, 0x40):
        if flags & bit:
            count = struct.unpack_from("<H", data, pos)[0]
            text = data[pos + 2:pos + 2 + unit * count]
            pos += 2 + unit * count
            if bit == 0x40:
                return text.decode("utf-16-le" if unit == 2 else "latin-1").rstrip("\0")
    return None


def children(window):
    """The controls of a window; a text of several lines, which the probe
    writes as lines of their own, joined again."""
    found = []
    for fields in probe("children", hex(window.hwnd)):
        if len(fields) >= 8:
            found.append(Control(fields))
        elif found:
            found[-1].text += "\n" + "\t".join(fields)
    return found


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class InstallerCase(unittest.TestCase):
    """A prefix with nothing installed before and after each test, and the
    home folder as it was."""

    def setUp(self):
        self.prefix = os.environ["WINEPREFIX"]
        self.drive_c = os.path.join(self.prefix, "drive_c")
        self.program_dir = os.path.join(self.drive_c, "Program Files", "Pelora")
        self.shortcut = os.path.join(self.drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu",
                                     "Programs", "Pelora.lnk")
        self.installer = os.environ["PELORA_INSTALLER"]
        self.tmp = tempfile.mkdtemp(prefix="pelora-install-")
        self.addCleanup(shutil.rmtree, self.tmp, ignore_errors=True)
        home = home_state()
        self.addCleanup(lambda: self.assertEqual(home_state(), home, "the home folder changed"))
        self.assertEqual(registered(), {}, "Pelora is installed before the test")
        self.before = files_under(self.drive_c)
        self.addCleanup(self.remove_leftovers)

    def remove_leftovers(self):
        if os.path.exists(os.path.join(self.program_dir, "Uninstall.exe")):
            self.uninstall_here()

    def wait_idle(self):
        """Waits until nothing runs in the prefix but Wine's services, a
        Pelora the test started, and the build's unit tests, which CTest may
        run beside this one."""
        wait_until(lambda: not self.running(), 60, 0.05)
        self.assertEqual(self.running(), [])

    def running(self):
        tests = os.environ["PELORA_TESTS_DIR"]
        return [(pid, cmd) for pid, cmd in wine_session.prefix_programs(self.prefix)
                if "pelora\\pelora.exe" not in cmd.lower() and not cmd.startswith(tests)]

    def install(self, installer=None):
        """Runs an installer silently to its end; its status."""
        status = wine([installer or self.installer, "/S"], timeout=120).returncode
        self.wait_idle()
        return status

    def uninstall(self):
        """The registered quiet uninstall: the uninstaller copies itself
        away, starts the copy and ends at once; its status says only whether
        the copy started. Returns once the copy has ended."""
        status = wine([os.path.join(self.program_dir, "Uninstall.exe"), "/S"], timeout=120).returncode
        self.wait_idle()
        return status

    def uninstall_here(self):
        """The uninstaller's own status: a copy of it run on the installed
        folder (_?=), as a program that uninstalls must to learn how it
        went. From a batch file, since Wine quotes an argument with spaces
        and the uninstaller takes _?= only unquoted."""
        copy = os.path.join(self.tmp, "Uninstall-copy.exe")
        shutil.copyfile(os.path.join(self.program_dir, "Uninstall.exe"), copy)
        batch = os.path.join(self.tmp, "uninstall.bat")
        with open(batch, "w", newline="\r\n") as f:
            f.write(f'@"{windows_path(copy)}" /S _?=C:\\Program Files\\Pelora\n@exit /b %errorlevel%\n')
        status = wine(["cmd", "/c", windows_path(batch)], timeout=120).returncode
        self.wait_idle()
        os.remove(copy)
        return status

    def state(self):
        """Every installed file with its size and time, the shortcut's and
        the registration: what an install or uninstall that went part way
        would change."""
        files = {}
        if os.path.isdir(self.program_dir):
            for name in os.listdir(self.program_dir):
                info = os.stat(os.path.join(self.program_dir, name))
                files[name] = (info.st_size, info.st_mtime_ns)
        shortcut = os.stat(self.shortcut).st_mtime_ns if os.path.exists(self.shortcut) else None
        return files, shortcut, registered()

    def assert_installed(self, version):
        self.assertEqual(sorted(os.listdir(self.program_dir)), sorted(INSTALLED))
        self.assertTrue(os.path.isfile(self.shortcut), "no Start-menu shortcut")
        self.assertEqual(registered().get("DisplayVersion"), version)

    def assert_nothing_installed(self):
        self.assertFalse(os.path.exists(self.program_dir), f"left behind: {os.listdir(self.program_dir)}"
                         if os.path.exists(self.program_dir) else "")
        self.assertFalse(os.path.exists(self.shortcut), "the shortcut is left")
        self.assertEqual(registered(), {}, "the registration is left")
        self.assertEqual(sorted(files_under(self.drive_c) - self.before), [], "files left behind")

    def run_installed(self):
        return WineProgram(exe=os.path.join(self.program_dir, "pelora.exe"))

    def close(self, app):
        app.display.key("Return")
        self.assertEqual(app.wait_exit(5.0), 0)


class Wizard:
    """An installer or uninstaller run with its pages, driven with the
    mouse of the session's display."""

    def __init__(self, exe):
        self.display = Display()
        self.others = {w.hwnd for w in windows()}
        self.proc = spawn([wine_session.WINE, exe], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                          stderr=subprocess.DEVNULL)

    def __enter__(self):
        return self

    def __exit__(self, *_exc):
        if self.proc.poll() is None:
            stop_process(self.proc)

    def wait_control(self, cls, text, timeout=30.0):
        """(window, control) of a new window's control of that class whose
        text holds text, line breaks and blank lines read as spaces."""
        words = " ".join(text.split())

        def found():
            for window in windows():
                if window.hwnd in self.others:
                    continue
                for control in children(window):
                    if control.cls.lower() == cls and words in " ".join(control.text.split()):
                        return window, control
            return None

        hit = wait_until(found, timeout, 0.2)
        if not hit:
            raise AssertionError(f"no {cls} {text!r} in {timeout:.0f} s; shown: {windows()}")
        return hit

    def press(self, text):
        """Clicks the button whose text holds text, once it is shown."""
        window, button = self.wait_control("button", text)
        self.display.click(window.x + button.centre()[0], window.y + button.centre()[1])

    def wait_message(self, text):
        """The message box showing text, once it is there."""
        return self.wait_control("static", text)[0]

    def wait_exit(self, timeout=30.0):
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            return None


class InstallTest(InstallerCase):
    def test_silent_install_run_and_uninstall(self):
        self.assertTrue(os.path.basename(self.installer).startswith(f"Pelora-{VERSION}-setup"), self.installer)
        self.assertEqual(self.install(), 0, "the installer's status")
        self.assert_installed(VERSION)
        for name, built in (("pelora.exe", os.environ["PELORA_EXE"]),
                            ("pelora-render.exe", os.environ["PELORA_RENDER_EXE"]),
                            ("pelora.ico", os.environ["PELORA_SETUP_ICON"])):
            with open(os.path.join(self.program_dir, name), "rb") as installed, open(built, "rb") as source:
                self.assertTrue(installed.read() == source.read(), f"the installed {name} is not the built one")
        with open(os.path.join(self.program_dir, "LICENSE.txt"), "rb") as installed, \
                open(os.environ["PELORA_LICENSE"], "rb") as source:
            self.assertEqual(installed.read().replace(b"\r\n", b"\n"), source.read(), "the licence")

        icon = r"C:\Program Files\Pelora\pelora.ico"
        self.assertEqual(shortcut_icon(self.shortcut).lower(), icon.lower(), "the shortcut's icon")
        uninstaller = pe_file.PeFile(os.path.join(self.program_dir, "Uninstall.exe"))
        self.assertIn(pe_file.ico_images(os.environ["PELORA_SETUP_ICON"]), list(uninstaller.icon_groups().values()),
                      "the uninstaller's icon is not pelora.ico")
        values = registered()
        size = sum(os.path.getsize(os.path.join(self.program_dir, n)) for n in INSTALLED)
        for name, expected in (("DisplayName", "Pelora"),
                               ("Publisher", os.environ["PELORA_PUBLISHER"]),
                               ("URLInfoAbout", os.environ["PELORA_HOMEPAGE"]),
                               ("DisplayIcon", icon),
                               ("InstallLocation", r"C:\Program Files\Pelora"),
                               ("UninstallString", r'"C:\Program Files\Pelora\Uninstall.exe"'),
                               ("QuietUninstallString", r'"C:\Program Files\Pelora\Uninstall.exe" /S')):
            with self.subTest(name):
                self.assertEqual(values.get(name), expected)
        # In KiB, every installed file counted.
        self.assertIn(int(values.get("EstimatedSize", "0"), 16), (size // 1024, (size + 1023) // 1024))

        # The installed program, to its first frame.
        with self.run_installed() as app:
            app.wait_focus()
            pattern = frame_buffer_picture(rendered=False)
            self.assertIsNone(app.wait_picture(lambda shot: picture_problem(shot, pattern)))
            self.close(app)

        self.assertEqual(self.uninstall(), 0, "the uninstaller's status")
        self.assert_nothing_installed()

    def test_same_version_reinstalls(self):
        self.assertEqual(self.install(), 0)
        os.remove(os.path.join(self.program_dir, "pelora-render.exe"))
        values = registered()
        self.assertEqual(self.install(), 0, "the same version again")
        self.assert_installed(VERSION)
        self.assertEqual(registered(), values)
        self.assertEqual(self.uninstall_here(), 0)
        self.assert_nothing_installed()


class RunningTest(InstallerCase):
    """Pelora running from its installed folder."""

    def test_install_over_a_running_copy(self):
        self.assertEqual(self.install(), 0)
        with self.run_installed() as app:
            app.wait_focus()
            before = self.state()
            for installer in (self.installer, os.environ["PELORA_NEWER_INSTALLER"]):
                with self.subTest(os.path.basename(installer)):
                    self.assertEqual(self.install(installer), STATUS_RUNNING)
                    self.assertEqual(self.state(), before, "the install changed something")
            app.check_alive()
            self.close(app)
        self.assertEqual(self.install(), 0, "once Pelora is closed")
        self.assert_installed(VERSION)
        self.assertNotEqual(self.state()[0], before[0], "the files were not written again")

    def test_uninstall_with_the_program_running(self):
        self.assertEqual(self.install(), 0)
        with self.run_installed() as app:
            app.wait_focus()
            before = self.state()
            self.assertEqual(self.uninstall(), 0, "the copy did not start")
            self.assertEqual(self.state(), before, "the uninstall changed something")
            self.assertEqual(self.uninstall_here(), STATUS_RUNNING)
            self.assertEqual(self.state(), before, "the uninstall changed something")
            app.check_alive()
            self.close(app)
        self.assertEqual(self.uninstall_here(), 0, "once Pelora is closed")
        self.assert_nothing_installed()


class DowngradeTest(InstallerCase):
    def test_a_newer_version_is_kept(self):
        newer = os.environ["PELORA_NEWER_INSTALLER"]
        self.assertEqual(self.install(), 0)
        self.assertEqual(self.install(newer), 0, "an upgrade")
        self.assert_installed(NEWER_VERSION)
        before = self.state()
        self.assertEqual(self.install(), STATUS_NEWER_INSTALLED, "the older version over the newer")
        self.assertEqual(self.state(), before, "the older installer changed something")
        self.assertEqual(self.install(newer), 0, "the newer version again")
        self.assert_installed(NEWER_VERSION)
        self.assertEqual(self.uninstall(), 0)
        self.assert_nothing_installed()


class InteractiveTest(InstallerCase):
    """The installer and the uninstaller with their pages: a running Pelora
    and a newer version said in a message box."""

    def test_install_asks_to_close_pelora(self):
        self.assertEqual(self.install(), 0)
        with self.run_installed() as app:
            app.wait_focus()
            before = self.state()
            with Wizard(self.installer) as setup:
                setup.press("I &Agree")
                setup.press("&Install")
                setup.wait_message("Pelora is running")
                setup.press("Cancel")
                self.assertEqual(setup.wait_exit(), STATUS_RUNNING)
            self.assertEqual(self.state(), before, "the cancelled install changed something")
            with Wizard(self.installer) as setup:
                setup.press("I &Agree")
                setup.press("&Install")
                setup.wait_message("Pelora is running")
                app.click_control(app.button(IDOK))
                self.assertEqual(app.wait_exit(5.0), 0)
                setup.press("&Retry")
                setup.press("&Close")
                self.assertEqual(setup.wait_exit(), 0)
        self.wait_idle()
        self.assert_installed(VERSION)
        self.assertNotEqual(self.state()[0], before[0], "the files were not written again")

    def test_uninstall_asks_to_close_pelora(self):
        self.assertEqual(self.install(), 0)
        uninstaller = os.path.join(self.program_dir, "Uninstall.exe")
        with self.run_installed() as app:
            app.wait_focus()
            before = self.state()
            with Wizard(uninstaller) as setup:
                setup.press("&Uninstall")
                setup.wait_message("Pelora is running")
                setup.press("Cancel")
                self.wait_idle()
            self.assertEqual(self.state(), before, "the cancelled uninstall changed something")
            with Wizard(uninstaller) as setup:
                setup.press("&Uninstall")
                setup.wait_message("Pelora is running")
                app.click_control(app.button(IDOK))
                self.assertEqual(app.wait_exit(5.0), 0)
                setup.press("&Retry")
                setup.press("&Close")
                self.wait_idle()
        self.assert_nothing_installed()

    def test_a_newer_version_is_named(self):
        self.assertEqual(self.install(os.environ["PELORA_NEWER_INSTALLER"]), 0)
        before = self.state()
        with Wizard(self.installer) as setup:
            setup.wait_message(f"Pelora {NEWER_VERSION} is installed, which is newer than this version, "
                               f"{VERSION}. To go back to {VERSION}, uninstall Pelora {NEWER_VERSION} first.")
            setup.press("OK")
            self.assertEqual(setup.wait_exit(), STATUS_NEWER_INSTALLED)
        self.assertEqual(self.state(), before, "the older installer changed something")
        self.assertEqual(self.uninstall(), 0)
        self.assert_nothing_installed()


if __name__ == "__main__":
    unittest.main()
