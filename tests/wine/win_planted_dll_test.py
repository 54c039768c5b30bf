"""pelora.exe, pelora-render.exe and the installer beside DLLs someone else left in their
folder (a Downloads folder, say), under the names of the system DLLs they
load, with Wine told to take a DLL it finds before its own (NAME=n,b in
WINEDLLOVERRIDES), as Windows does with a DLL that is not one of its known
DLLs: none of them may run.

Each planted DLL leaves a file beside itself when it is loaded
(tests/win32/planted_dll.cpp). load_by_name.exe, which keeps the plain
search order, shows in the same folder that each would be found. The
programs are taken along their main paths, so that they load what they
load in use: pelora.exe its window, the accessible object a screen reader
asks for, a render and the About box; pelora-render.exe a picture; the
installer its first page, cancelled (status 1, nothing installed); the
uninstaller, made by a silent install into a folder of the test's, run
from the folder with the planted DLLs on that install (_?=), silently."""

import glob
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
# The installer's stub (NSIS's, which no script line comes before) imports
# four more that Windows keeps among its known DLLs. Its fifth, comctl32,
# is none: the installer's manifest names Common Controls 6, which Windows
# and Wine take from their side-by-side store.
STUB_KNOWN_DLLS = KNOWN_DLLS | {"user32.dll", "gdi32.dll", "shell32.dll", "ole32.dll"}
# What Wine's own comctl32 6 loads while it starts (its DllMain, which the
# loader runs before the stub's first instruction and so before the stub's
# SetDefaultDllDirectories): its X11 driver and uxtheme, along the plain
# order, which begins with the installer's folder. A +relay trace shows
# both loads inside COMCTL32.dll's PROCESS_ATTACH, long before the stub's
# call of SetDefaultDllDirectories(0xc00).
COMCTL32_STARTS_WITH = {"uxtheme.dll", "winex11.drv"}
# Wine's uxtheme delay-loads msimg32 when it first draws; Wine 8 resolves
# a delay load along the plain order even after SetDefaultDllDirectories
# (the trace: LdrResolveDelayLoadedAPI, then 'looking for msimg32.dll in
# (null)' and the installer's folder first), which Windows does not.
WINE_DELAY_LOADS = {"uxtheme.dll": {"msimg32.dll"}}
# Where Wine keeps its own DLLs, whose import tables say what the loader
# maps with them.
WINE_DLL_DIRS = glob.glob("/usr/lib/*/wine/x86_64-windows") + glob.glob("/usr/lib/wine/x86_64-windows")
INSTALLER_CAPTION = "Pelora Setup: License Agreement"
# What a manifest says to take comctl32 from the side-by-side store.
COMMON_CONTROLS_6 = re.compile(rb'<assemblyIdentity[^>]*name="Microsoft\.Windows\.Common-Controls"'
                               rb'[^>]*version="6\.')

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


def mapped_with(names):
    """The DLLs Wine's loader maps along with Wine's own DLLs of names, by
    their import tables, before the program's first instruction runs (Wine
    has no known DLLs, so it looks for them beside the program first)."""
    found, todo = set(), [n.lower() for n in names]
    while todo:
        name = todo.pop()
        paths = [os.path.join(d, name) for d in WINE_DLL_DIRS if os.path.isfile(os.path.join(d, name))]
        if not paths:
            continue
        for imported in pe_file.PeFile(paths[0]).imports():
            imported = imported.lower()
            if imported not in found:
                found.add(imported)
                todo.append(imported)
    return found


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


def drive_installer(folder, env, trace):
    """The installer from folder shows its first page; Esc cancels it,
    with status 1, before anything is installed."""
    with open(trace, "wb") as log, WineProgram(exe=os.path.join(folder, "setup.exe"), env=env, stderr=log,
                                               caption=INSTALLER_CAPTION) as app:
        app.wait_focus(INSTALLER_CAPTION)
        app.display.key("Escape")
        status = app.wait_exit(TIMEOUT)
        if status != 1:
            raise AssertionError(f"the installer ended with status {status}, not 1 (cancelled)")


def windows_path(path):
    """A Linux path as Wine's Z: drive spells it."""
    return "Z:" + path.replace("/", "\\")


def drive_uninstaller(folder, env, trace):
    """Installs silently into a folder beside folder (with the plain
    environment), then runs the uninstaller it made, copied into folder,
    on that install: run in place (_?=), it ends when the uninstall has."""
    installed = folder + "-installed"
    os.makedirs(installed)
    done = subprocess.run([wine_session.WINE, os.environ["PELORA_INSTALLER"], "/S", f"/D={windows_path(installed)}"],
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"the silent install ended with status {done.returncode}")
    uninstaller = os.path.join(folder, "Uninstall.exe")
    shutil.copyfile(os.path.join(installed, "Uninstall.exe"), uninstaller)
    with open(trace, "wb") as log:
        done = subprocess.run([wine_session.WINE, uninstaller, "/S", f"_?={windows_path(installed)}"], cwd=folder,
                              env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
                              timeout=TIMEOUT)
    if done.returncode != 0:
        raise AssertionError(f"the uninstaller ended with status {done.returncode}")
    if os.path.exists(os.path.join(installed, "pelora.exe")):
        raise AssertionError("the uninstaller left pelora.exe installed")
    shutil.rmtree(installed, ignore_errors=True)


# Each program: its name in the folder, the variable that gives it, how it
# is driven, and the DLLs Windows maps whatever lies beside it.
PROGRAMS = [("pelora.exe", "PELORA_EXE", drive_pelora, KNOWN_DLLS),
            ("pelora-render.exe", "PELORA_RENDER_EXE", drive_render_tool, KNOWN_DLLS),
            ("setup.exe", "PELORA_INSTALLER", drive_installer, STUB_KNOWN_DLLS),
            ("Uninstall.exe", None, drive_uninstaller, STUB_KNOWN_DLLS)]


class PlantedDllTest(unittest.TestCase):
    def folder(self, program, variable):
        """A new folder with a copy of the program alone (none for a program
        its drive makes)."""
        folder = tempfile.mkdtemp(prefix="pelora-planted-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        self.addCleanup(shutil.rmtree, folder + "-installed", ignore_errors=True)
        if variable:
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
        for program, variable, _, known in PROGRAMS:
            if not variable:
                continue  # the uninstaller is the installer's stub
            with self.subTest(program):
                imports = {name.lower() for name in pe_file.PeFile(os.environ[variable]).imports()}
                if "comctl32.dll" in imports:
                    with open(os.environ[variable], "rb") as f:
                        self.assertTrue(COMMON_CONTROLS_6.search(f.read()),
                                        "comctl32 imported, and no manifest naming Common Controls 6")
                    imports.remove("comctl32.dll")
                self.assertLessEqual(imports, known, "imported before the program runs")

    def test_no_planted_dll_runs(self):
        # What each program loads, run from a folder of its own.
        loads, imported = {}, {}
        for program, variable, drive, known in PROGRAMS:
            folder = self.folder(program, variable)
            trace = os.path.join(folder, "trace.txt")
            drive(folder, prefer_native(()), trace)
            loads[program] = system_dlls(trace) - known
            imported[program] = {name.lower() for name in pe_file.PeFile(os.path.join(folder, program)).imports()}
        self.assertIn("user32.dll", loads["pelora.exe"], "the trace of the runs names no window system")
        for stub in ("setup.exe", "Uninstall.exe"):
            self.assertIn("comctl32.dll", loads[stub], f"the trace of {stub} names no common controls")

        for program, variable, drive, known in PROGRAMS:
            names = loads[program]
            # What Wine maps with the program's imports, before any of its
            # code can choose where DLLs come from: under Wine only, since
            # on Windows these imports are known DLLs, and comctl32 kept.
            imports = imported[program]
            first = imports - KNOWN_DLLS
            if "comctl32.dll" in imports:
                first |= COMCTL32_STARTS_WITH
            before_any_code = (mapped_with(first) | first) - imports - known
            for dll, delayed in WINE_DELAY_LOADS.items():
                if dll in before_any_code:
                    before_any_code |= delayed
            names -= before_any_code
            with self.subTest(program, mapped_by_wines_loader=sorted(before_any_code)):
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
