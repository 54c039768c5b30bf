"""The Windows installer under Wine: a silent install puts pelora.exe and
pelora-render.exe under Program Files with a Start-menu shortcut and a
registered uninstaller; the installed program runs to its first frame; a
silent uninstall takes every file and the registration away again."""

import os
import unittest

import wine_session
from wine_program import WineProgram, frame_buffer_picture, picture_problem, wine

UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Pelora"
VERSION = os.environ.get("PELORA_VERSION", "")


def files_under(root):
    """Every file below root, Wine's temporary folders left out."""
    found = set()
    for folder, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if d.lower() != "temp"]
        found.update(os.path.relpath(os.path.join(folder, f), root) for f in files)
    return found


def registered():
    """The uninstaller's registration as {name: value}; empty when none."""
    done = wine(["reg", "query", UNINSTALL_KEY, "/reg:64"])
    values = {}
    if done.returncode != 0:
        return values
    for line in done.stdout.decode("utf-8", errors="replace").replace("\r", "").splitlines():
        parts = line.strip().split(None, 2)
        if len(parts) >= 2 and parts[1].startswith("REG_"):
            values[parts[0]] = parts[2] if len(parts) > 2 else ""
    return values


class InstallTest(unittest.TestCase):
    def test_silent_install_run_and_uninstall(self):
        prefix = os.environ["WINEPREFIX"]
        drive_c = os.path.join(prefix, "drive_c")
        program_dir = os.path.join(drive_c, "Program Files", "Pelora")
        shortcut = os.path.join(drive_c, "ProgramData", "Microsoft", "Windows", "Start Menu", "Programs",
                                "Pelora.lnk")
        before = files_under(drive_c)

        installer = os.environ["PELORA_INSTALLER"]
        self.assertTrue(os.path.basename(installer).startswith(f"Pelora-{VERSION}-setup"), installer)
        done = wine([installer, "/S"], timeout=120)
        self.assertEqual(done.returncode, 0, "the installer's status")
        self.assertEqual(wine_session.wait_prefix_idle(prefix), [])

        for name in ("pelora.exe", "pelora-render.exe", "Uninstall.exe"):
            self.assertTrue(os.path.isfile(os.path.join(program_dir, name)), f"{name} not installed")
        with open(os.path.join(program_dir, "pelora.exe"), "rb") as installed, \
                open(os.environ["PELORA_EXE"], "rb") as built:
            self.assertTrue(installed.read() == built.read(), "the installed pelora.exe is not the built one")
        self.assertTrue(os.path.isfile(shortcut), "no Start-menu shortcut")
        values = registered()
        self.assertEqual(values.get("DisplayName"), "Pelora")
        self.assertEqual(values.get("DisplayVersion"), VERSION)
        self.assertIn("Publisher", values)
        self.assertIn("pelora.exe", values.get("DisplayIcon", ""))
        self.assertIn("Uninstall.exe", values.get("UninstallString", ""))

        # The installed program, to its first frame.
        with WineProgram(exe=os.path.join(program_dir, "pelora.exe")) as app:
            app.wait_focus()
            pattern = frame_buffer_picture(rendered=False)
            self.assertIsNone(app.wait_picture(lambda shot: picture_problem(shot, pattern)))
            app.display.key("Return")
            self.assertEqual(app.wait_exit(5.0), 0)

        # The uninstaller copies itself away and returns at once; the copy
        # does the work.
        done = wine([os.path.join(program_dir, "Uninstall.exe"), "/S"], timeout=120)
        self.assertEqual(done.returncode, 0, "the uninstaller's status")
        self.assertEqual(wine_session.wait_prefix_idle(prefix), [])
        self.assertFalse(os.path.exists(program_dir), f"left behind: {os.listdir(program_dir)}"
                         if os.path.exists(program_dir) else "")
        self.assertFalse(os.path.exists(shortcut), "the shortcut is left")
        self.assertEqual(registered(), {}, "the registration is left")
        self.assertEqual(sorted(files_under(drive_c) - before), [], "files left behind")


if __name__ == "__main__":
    unittest.main()
