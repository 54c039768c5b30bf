"""The DLLs pelora.exe maps until its window is shown, focused and painted,
under Wine (WINEDEBUG=+loaddll): exactly the list below. Each costs start-up
time, so a DLL that joins it, or one that leaves it, is a change someone
looks at and then writes here: the crypto providers that a stack-protector
guard seeded through advapi32 would bring (rsaenh, crypt32, bcrypt), say,
or a DLL that a new call brings before the first frame needs it."""

import os
import re
import shutil
import tempfile
import unittest

from wine_program import WineProgram

# What Wine 8 maps for the window: the C runtime and what kernel32 brings;
# USER, GDI and the X11 driver; imm32 and uxtheme, which USER brings for
# every window; ole32 and msimg32, which the program loads itself at start
# (win32_main.cpp: from the system folder, before imm32 and uxtheme would
# look for them along the program's folder); comctl32 version 6, whose
# buttons the manifest asks for. Not oleacc or oleaut32: the English
# descriptions of the Japanese captions are annotated while a screen
# reader's first question to the window or to a control is answered, and
# no screen reader asks here.
START_DLLS = {
    "advapi32.dll", "combase.dll", "comctl32.dll", "gdi32.dll", "imm32.dll", "kernel32.dll", "kernelbase.dll",
    "msimg32.dll", "msvcrt.dll", "ole32.dll", "rpcrt4.dll", "sechost.dll", "ucrtbase.dll", "user32.dll",
    "uxtheme.dll", "version.dll", "win32u.dll", "winex11.drv", "zlib1.dll",
}

# Wine's line for each module it maps.
LOADED = re.compile(r'Loaded L"([^"]+)" at [0-9A-Fa-f]+: (?:native|builtin)')
TIMEOUT = 60  # seconds for the program to end


class StartupDllsTest(unittest.TestCase):
    def test_start_maps_the_listed_dlls(self):
        folder = tempfile.mkdtemp(prefix="pelora-start-dlls-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        trace = os.path.join(folder, "trace.txt")
        env = dict(os.environ, WINEDEBUG=os.environ.get("WINEDEBUG", "-all") + ",+loaddll")
        with open(trace, "wb") as log, WineProgram(env=env, stderr=log) as app:
            app.wait_focus()
            app.settle()
            with open(trace, encoding="utf-8", errors="replace") as f:
                paths = [m.group(1).replace("\\\\", "\\") for m in LOADED.finditer(f.read())]
            app.display.key("Return")
            self.assertEqual(app.wait_exit(TIMEOUT), 0)
        names = {path.lower().rsplit("\\", 1)[-1] for path in paths if not path.lower().endswith(".exe")}
        self.assertEqual(sorted(names - START_DLLS), [], "mapped at start beyond the list")
        self.assertEqual(sorted(START_DLLS - names), [], "on the list but not mapped at start")


if __name__ == "__main__":
    unittest.main()
