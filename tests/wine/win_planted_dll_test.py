"""pelora.exe and pelora-render.exe beside DLLs someone else left in their
folder (a Downloads folder, say), under the names of the system DLLs they
load, with Wine told to take a DLL it finds before its own (NAME=n,b in
WINEDLLOVERRIDES), as Windows does with a DLL that is not one of its known
DLLs: none of them may run.

Each planted DLL leaves a file beside itself when it is loaded
(tests/win32/planted_dll.cpp). load_by_name.exe, which keeps the plain
search order, shows in the same folder that each would be found. The
programs are taken along their main paths, so that they load what they
load in use: pelora.exe its window, the accessible object a screen reader
asks for, a render and the About box; pelora-render.exe a picture."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import pe_file
import wine_session
from pelora_facts import ABOUT_BOX, IDC_RENDER
from wine_program import WineProgram, probe, windows
from x_session import wait_until

# The DLLs Windows maps from its known DLLs whatever lies beside a program:
# those the programs import (kernel32, which no program can delay-load;
# msvcrt, on which the C runtime is built; advapi32, whose random numbers
# the stack protector's guard takes before the program starts) and those
# these import in turn. The programs load every other DLL later, from the
# system folder alone.
KNOWN_DLLS = {"kernel32.dll", "msvcrt.dll", "advapi32.dll",
              "kernelbase.dll", "sechost.dll", "ucrtbase.dll"}

# Wine's line for each module it maps (WINEDEBUG=+loaddll).
LOADED = re.compile(r'Loaded L"([^"]+)" at [0-9A-Fa-f]+: (native|builtin)')
SYSTEM_FOLDER = "c:\\windows\\"
MENU_CLASS = "#32768"
TIMEOUT = 60  # seconds for a program run or a menu to open


def loaded(trace_path):
    """[(path, how)] of each module a run mapped, as its trace names them."""
    with open(trace_path, encoding="utf-8", errors="replace") as f:
        return [(m.group(1).replace("\\\\", "\\"), m.group(2)) for m in LOADED.finditer(f.read())]


def system_dlls(trace_path):
    """The names of the DLLs (and drivers) a run mapped from the system's
    folders, lower case."""
    return {path.lower().rsplit("\\", 1)[-1] for path, _ in loaded(trace_path)
            if path.lower().startswith(SYSTEM_FOLDER)}


def prefer_native(names):
    """The environment that makes Wine take a DLL of each name that it finds
    along the search order before its own, with a trace of what it maps."""
    keys = sorted(name[:-4] if name.endswith(".dll") else name for name in names)
    overrides = os.environ.get("WINEDLLOVERRIDES", "")
    return dict(os.environ, WINEDEBUG="-all,err+virtual,+loaddll",
                WINEDLLOVERRIDES=f"{overrides};{','.join(keys)}=n,b" if keys else overrides)


def drive_pelora(folder, env, trace):
    """Starts pelora.exe from folder and takes it along its main paths; Enter
    on "OK" ends it, with status 0."""
    with open(trace, "wb") as log, WineProgram(exe=os.path.join(folder, "pelora.exe"), env=env,
                                               stderr=log) as app:
        app.wait_focus()
        answer = probe("object", hex(app.window.hwnd))
        if answer != [["1"]]:
            raise AssertionError(f"the window gave no accessible object: {answer}")
        app.click_control(app.button(IDC_RENDER))
        app.settle()
        # The About item is the system menu's last: Up from the first.
        app.display.key("alt+space")
        if not wait_until(lambda: any(w.cls == MENU_CLASS for w in windows()), TIMEOUT, 0.1):
            raise AssertionError("the system menu did not open")
        app.display.key("Up", "Return")
        about = app.wait_window(ABOUT_BOX.caption)
        app.wait_focus(ABOUT_BOX.caption)
        app.display.key("Return")
        app.wait_gone(about)
        app.wait_focus()
        app.display.key("Return")
        status = app.wait_exit(TIMEOUT)
        if status != 0:
            raise AssertionError(f"pelora.exe ended with status {status}")


def drive_render_tool(folder, env, trace):
    """pelora-render.exe from folder writes a picture there."""
    with open(trace, "wb") as log:
        done = subprocess.run([wine_session.WINE, os.path.join(folder, "pelora-render.exe"), "picture.png"],
                              cwd=folder, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=log, timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"pelora-render.exe ended with status {done.returncode}")
    with open(os.path.join(folder, "picture.png"), "rb") as f:
        if f.read(8) != b"\x89PNG\r\n\x1a\n":
            raise AssertionError("pelora-render.exe wrote no PNG file")


PROGRAMS = [("pelora.exe", "PELORA_EXE", drive_pelora),
            ("pelora-render.exe", "PELORA_RENDER_EXE", drive_render_tool)]


class PlantedDllTest(unittest.TestCase):
    def folder(self, program, variable):
        """A new folder with a copy of the program alone."""
        folder = tempfile.mkdtemp(prefix="pelora-planted-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        shutil.copy(os.environ[variable], os.path.join(folder, program))
        return folder

    def ran(self, folder, clear=False):
        """The names, lower case, of the planted DLLs that ran; clear: their
        files are removed."""
        names = []
        for entry in os.listdir(folder):
            if entry.endswith(".ran"):
                names.append(entry[:-len(".ran")].lower())
                if clear:
                    os.remove(os.path.join(folder, entry))
        return sorted(names)

    def test_programs_import_only_known_dlls(self):
        for program, variable, _ in PROGRAMS:
            with self.subTest(program):
                imports = {name.lower() for name in pe_file.PeFile(os.environ[variable]).imports()}
                self.assertLessEqual(imports, KNOWN_DLLS, "imported before the program runs")

    def test_no_planted_dll_runs(self):
        # What each program loads, run from a folder of its own.
        names = set()
        for program, variable, drive in PROGRAMS:
            folder = self.folder(program, variable)
            trace = os.path.join(folder, "trace.txt")
            drive(folder, prefer_native(()), trace)
            names |= system_dlls(trace)
        names -= KNOWN_DLLS
        self.assertIn("user32.dll", names, "the trace of the runs names no window system")

        for program, variable, drive in PROGRAMS:
            with self.subTest(program):
                folder = self.folder(program, variable)
                for name in names:
                    shutil.copy(os.environ["PELORA_PLANTED_DLL"], os.path.join(folder, name))
                env = prefer_native(names)

                # Each would run in a program that keeps the plain order.
                control = os.path.join(folder, "load_by_name.exe")
                shutil.copy(os.environ["PELORA_LOAD_BY_NAME_EXE"], control)
                done = subprocess.run([wine_session.WINE, control, *sorted(names)], env=env,
                                      stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
                self.assertEqual(self.ran(folder, clear=True), sorted(names),
                                 "planted DLLs load_by_name.exe ran")
                self.assertEqual(done.returncode, 0)
                os.remove(control)

                trace = os.path.join(folder, "trace.txt")
                failure = None
                try:
                    drive(folder, env, trace)
                except Exception as e:  # noqa: BLE001  (reported after what ran)
                    failure = e
                from_folder = [path for path, how in loaded(trace)
                               if how == "native" and not path.lower().endswith(".exe")]
                self.assertEqual(self.ran(folder), [],
                                 f"planted DLLs that ran; mapped from the folder: {from_folder}")
                self.assertEqual(from_folder, [], "DLLs mapped from the program's folder")
                if failure:
                    raise failure


if __name__ == "__main__":
    unittest.main()
