"""pelora-render.exe under Wine with names the ANSI code page cannot spell:
in a prefix whose code page is 1252 (Wine's default under LANG=C.UTF-8),
Japanese names, half-width katakana among them, accented Latin and a name
outside the Basic Multilingual Plane are written under their own names,
byte for byte the image the Linux build writes; a name that cannot be
written gives status 1 and one line with the name as given and the reason,
and leaves nothing behind. A replaced file keeps its attributes, and a new
one is not hidden like the temporary file it was. Temporary names another
user made beforehand are passed over, devices' names refused, a file that
cannot be looked at is not replaced unchecked, and a replaced file (also
through a link) keeps its owner and what everyone else may do with it."""

import os
import random
import shutil
import stat
import subprocess
import tempfile
import unittest

import wine_session

WINDOWS_TOOL = os.environ.get("PELORA_RENDER_EXE", "")
LINUX_TOOL = os.environ.get("PELORA_HOST_RENDER_TOOL", "")
TIMEOUT = 60  # seconds for one run of either tool
NOBODY = 65534  # another user's uid and gid, for the cases run as root

# Wine spells names for Linux in the locale's character set: UTF-8 here,
# whatever the test run's own locale. Under it a new prefix's ANSI code
# page is 1252, which has none of the Japanese characters nor the emoji.
UTF8_LOCALE = {"LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}

NAMES = [
    "画像.png",     # kanji
    "ｷｬﾝｾﾙ.ppm",   # half-width katakana
    "café ü.png",  # accented Latin, which 1252 has, and a space
    "🎨.png",      # outside the BMP: a surrogate pair in UTF-16
    "テスト パターン.PPM",
]


def run(command, cwd):
    return subprocess.run(command, cwd=cwd, env=dict(os.environ, **UTF8_LOCALE), stdin=subprocess.DEVNULL,
                          capture_output=True, timeout=TIMEOUT)


class RenderToolTest(unittest.TestCase):
    def setUp(self):
        self.assertTrue(os.path.isfile(WINDOWS_TOOL), f"no pelora-render.exe at {WINDOWS_TOOL!r}")
        self.assertTrue(os.path.isfile(LINUX_TOOL), f"no Linux pelora-render at {LINUX_TOOL!r}")
        self.dir = tempfile.mkdtemp(prefix="pelora-render-names-")
        self.addCleanup(shutil.rmtree, self.dir, ignore_errors=True)

    def folder(self, name):
        path = os.path.join(self.dir, name)
        os.makedirs(path)
        return path

    def windows(self, args, cwd):
        return run([wine_session.WINE, WINDOWS_TOOL, *args], cwd)

    def test_prefix_code_page_cannot_spell_the_names(self):
        done = run([wine_session.WINE, "reg", "query", r"HKLM\System\CurrentControlSet\Control\Nls\CodePage",
                    "/v", "ACP"], self.dir)
        self.assertEqual(done.returncode, 0, done.stderr[-500:])
        self.assertEqual(done.stdout.decode("ascii", errors="replace").split()[-1], "1252")
        for name in NAMES[:2] + NAMES[3:]:
            with self.subTest(name=name):
                self.assertRaises(UnicodeEncodeError, name.encode, "cp1252")

    def test_each_name_is_written_as_on_linux(self):
        for name in NAMES:
            with self.subTest(name=name):
                windows_dir, linux_dir = self.folder(f"w{NAMES.index(name)}"), self.folder(f"l{NAMES.index(name)}")
                done = self.windows([name], windows_dir)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(run([LINUX_TOOL, name], linux_dir).returncode, 0)
                # os.listdir gives the names as Linux has them: the UTF-8 bytes.
                self.assertEqual(os.listdir(windows_dir), [name], "not written under its own name")
                with open(os.path.join(windows_dir, name), "rb") as w, open(os.path.join(linux_dir, name), "rb") as l:
                    self.assertTrue(w.read() == l.read(), "the bytes differ from the Linux build's")

    def test_an_existing_file_of_that_name_is_replaced(self):
        name = "画像 ｷｬﾝｾﾙ 🎨.ppm"
        with open(os.path.join(self.dir, name), "wb") as f:
            f.write(b"the previous image")
        done = self.windows(["--test-pattern", name], self.dir)
        self.assertEqual((done.returncode, done.stderr), (0, b""))
        self.assertEqual(os.listdir(self.dir), [name])
        with open(os.path.join(self.dir, name), "rb") as f:
            self.assertTrue(f.read().startswith(b"P6\n512 512\n255\n"))

    def test_unwritable_names_give_status_1_with_the_reason(self):
        def read_only(folder):
            path = os.path.join(folder, "読み取り専用.png")
            with open(path, "wb") as f:
                f.write(b"kept")
            os.chmod(path, 0o444)  # what Wine shows as the read-only attribute

        cases = [  # (name, reason, arrange, what the folder holds after)
            ("ない/画像.png", "not found", None, []),
            ("画像<1>.png", "invalid name", None, []),
            ("ｷｬﾝｾﾙ|🎨.ppm", "invalid name", None, []),
            ("読み取り専用.png", "permission denied (the file is read-only)", read_only, ["読み取り専用.png"]),
        ]
        for i, (name, reason, arrange, left) in enumerate(cases):
            with self.subTest(name=name):
                folder = self.folder(str(i))
                if arrange:
                    arrange(folder)
                done = self.windows([name], folder)
                self.assertEqual(done.returncode, 1)
                message = done.stderr.decode("utf-8")
                self.assertTrue(message.startswith(f"pelora-render: cannot write '{name}': "), message)
                self.assertIn(reason, message)
                self.assertEqual(message.count("\n"), 1, message)
                self.assertEqual(sorted(os.listdir(folder)), left, "a temporary file or the image was left")
                for kept in left:
                    with open(os.path.join(folder, kept), "rb") as f:
                        self.assertEqual(f.read(), b"kept")

    def test_control_characters_in_names_are_escaped(self):
        """A name's control characters (C0, DEL and C1) reach the message as
        \\xNN, its UTF-8 bytes in hexadecimal, as on Linux; other
        characters as they are."""
        cases = [  # (the argument, the status, how the message starts)
            ("x\x1b[31mRED\x1b]0;title\x07.gif", 2,
             "pelora-render: cannot tell the format of 'x\\x1b[31mRED\\x1b]0;title\\x07.gif': "),
            ("画像\x01.png", 1, "pelora-render: cannot write '画像\\x01.png': "),
            ("ない\x7f/画像.png", 1, "pelora-render: cannot write 'ない\\x7f/画像.png': "),
            ("b\u009b31m.bmp", 2, "pelora-render: cannot tell the format of 'b\\xc2\\x9b31m.bmp': "),
            ("--format=p\nng", 2, "pelora-render: unknown format 'p\\x0ang': "),
        ]
        for i, (arg, status, start) in enumerate(cases):
            with self.subTest(arg=arg):
                folder = self.folder(str(i))
                done = self.windows([arg, "out.png"] if arg.startswith("--") else [arg], folder)
                message = done.stderr.decode("utf-8")
                self.assertEqual(done.returncode, status, message)
                self.assertTrue(message.startswith(start), message)
                self.assertEqual(message.count("\n"), 1, message)
                self.assertEqual(os.listdir(folder), [], "a temporary file or the image was left")

    def attributes(self, name):
        """The attribute letters cmd's attrib shows for a file of self.dir."""
        done = run([wine_session.WINE, "cmd", "/c", "attrib", name], self.dir)
        self.assertEqual(done.returncode, 0, done.stderr[-500:])
        return {c for c in done.stdout.decode("utf-8", errors="replace").split("Z:")[0] if c.isalpha()}

    def test_replaced_file_keeps_its_attributes(self):
        cases = [  # (attrib's options before, the letters after)
            ([], {"A"}),
            (["+h"], {"A", "H"}),
            (["+s"], {"A", "S"}),
            (["+h", "+s"], {"A", "H", "S"}),
        ]
        for i, (options, expected) in enumerate(cases):
            name = f"属性{i}.png"
            with self.subTest(attributes=options):
                with open(os.path.join(self.dir, name), "wb") as f:
                    f.write(b"the previous image")
                for option in options:  # one at a time: Wine's attrib takes the last only
                    run([wine_session.WINE, "cmd", "/c", "attrib", option, name], self.dir)
                self.assertEqual(self.attributes(name), expected, "attrib did not set them")
                done = self.windows([name], self.dir)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(self.attributes(name), expected)
                with open(os.path.join(self.dir, name), "rb") as f:
                    self.assertTrue(f.read().startswith(b"\x89PNG"))
        done = self.windows(["新しい.png"], self.dir)
        self.assertEqual(done.returncode, 0)
        self.assertEqual(self.attributes("新しい.png"), {"A"}, "a new file is hidden or more")
        self.assertEqual(len(os.listdir(self.dir)), len(cases) + 1, os.listdir(self.dir))

    def test_temporary_names_made_beforehand_are_passed_over(self):
        """Thousands of names of the temporary file's pattern, made
        beforehand (by another user when run as root): each run still writes
        the image, and leaves every one of them as it was."""
        planted = {".pelora-render-" + "".join(random.choices("0123456789abcdefghijklmnopqrstuvwxyz", k=6))
                   for _ in range(4000)}
        for name in planted:
            path = os.path.join(self.dir, name)
            with open(path, "wb") as f:
                f.write(b"planted")
            if os.getuid() == 0:
                os.chown(path, NOBODY, NOBODY)
        for run_number in range(5):
            with self.subTest(run=run_number):
                done = self.windows(["--test-pattern", "out.ppm"], self.dir)
                self.assertEqual((done.returncode, done.stderr), (0, b""))
                self.assertEqual(set(os.listdir(self.dir)), planted | {"out.ppm"})
                with open(os.path.join(self.dir, "out.ppm"), "rb") as f:
                    self.assertTrue(f.read().startswith(b"P6\n512 512\n255\n"))
        for name in planted:
            with open(os.path.join(self.dir, name), "rb") as f:
                self.assertEqual(f.read(), b"planted", name)

    def test_device_names_are_refused_whatever_follows(self):
        devices = ["COM1.png", "aux.png", "con", "nul .txt", "LPT3..", "Prn.tar.png", "com9 .ppm", "lpt0.png",
                   "COM\u00b2.png", "conout$.png", "sub\\AUX.png"]
        plain = ["COM10.png", "console.png", "auxiliary.ppm", "xcom1.png", "nul_.png"]
        for i, name in enumerate(devices + plain):
            with self.subTest(name=name):
                folder = self.folder(str(i))
                os.makedirs(os.path.join(folder, "sub"))
                done = self.windows(["--format=png", name], folder)
                message = done.stderr.decode("utf-8")
                if name in devices:
                    self.assertEqual(done.returncode, 1, message)
                    self.assertTrue(message.startswith(f"pelora-render: cannot write '{name}': "), message)
                    self.assertIn("device", message)
                    self.assertEqual(message.count("\n"), 1, message)
                    self.assertEqual(os.listdir(folder), ["sub"])
                    self.assertEqual(os.listdir(os.path.join(folder, "sub")), [])
                else:
                    self.assertEqual((done.returncode, message), (0, ""))
                    self.assertEqual(sorted(os.listdir(folder)), sorted(["sub", name]))

    def test_replaced_file_keeps_its_owner_and_others_rights(self):
        """The old file's owner and what others may read and write stay (Wine
        shows a Windows program the owner's and everyone's rights, not the
        group's); a file that cannot be looked at or written, or another
        user's, is refused and left whole; a link stays a link to the
        replaced file."""
        root = os.getuid() == 0

        def plain(mode):
            def make(folder):
                path = os.path.join(folder, "f.png")
                with open(path, "wb") as f:
                    f.write(b"kept")
                os.chmod(path, mode)
                return path
            return make

        def others(folder):
            path = plain(0o644)(folder)
            os.chown(path, NOBODY, NOBODY)
            return path

        def linked(folder):
            target = os.path.join(folder, "target")
            with open(target, "wb") as f:
                f.write(b"kept")
            os.chmod(target, 0o600)
            os.symlink("target", os.path.join(folder, "f.png"))
            if root:
                os.lchown(os.path.join(folder, "f.png"), NOBODY, NOBODY)
            return target

        cases = [("0600", plain(0o600)), ("0640", plain(0o640)), ("0644", plain(0o644)), ("0604", plain(0o604)),
                 ("0000", plain(0o000)), ("a link to a 0600 file", linked)]
        if root:
            cases.append(("another user's", others))
        for i, (label, make) in enumerate(cases):
            with self.subTest(case=label):
                folder = self.folder(str(i))
                os.chmod(folder, 0o1777)
                path = make(folder)
                before = os.stat(path)
                names = sorted(os.listdir(folder))
                # Whether the shell's > could write it and the file could be
                # given back; a file no one may write is read-only to Wine.
                writable = (os.access(path, os.W_OK) and before.st_uid == os.getuid()
                            and before.st_mode & 0o222 != 0)
                done = self.windows(["f.png"], folder)
                message = done.stderr.decode("utf-8")
                after = os.stat(path)
                self.assertEqual(sorted(os.listdir(folder)), names, "a temporary file was left")
                self.assertEqual(after.st_uid, before.st_uid)
                # Read and write; Wine gives the execute right with read.
                self.assertEqual(stat.S_IMODE(after.st_mode) & 0o006, stat.S_IMODE(before.st_mode) & 0o006,
                                 f"{before.st_mode:o} became {after.st_mode:o}")
                with open(path, "rb") as f:
                    content = f.read()
                if writable:
                    self.assertEqual((done.returncode, message), (0, ""))
                    self.assertTrue(content.startswith(b"\x89PNG"))
                else:
                    self.assertEqual(done.returncode, 1, message)
                    self.assertIn("permission denied", message)
                    self.assertEqual(content, b"kept")
                if label.startswith("a link"):
                    self.assertEqual(os.readlink(os.path.join(folder, "f.png")), "target")


if __name__ == "__main__":
    unittest.main()
