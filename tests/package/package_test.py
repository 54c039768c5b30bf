"""The Debian package as a distribution checks it: CPack builds it from this
build (BuildTest); lintian finds no error or warning in it; its control
fields say what it is and what it needs; it holds exactly the files listed
here; packing the same build again gives the same bytes; its AppStream
metainfo and desktop entry validate and agree with each other, and
`appstreamcli compose` makes a catalogue entry of them with the icons a
software centre shows; its copyright file and metainfo name the licence of
LICENSE; and its
pelora-render, unpacked with dpkg-deb into a temporary root
rather than installed, writes the same bytes as this build's.

A cross build's package is made for the architecture PELORA_DEB_ARCHITECTURE
names; its pelora-render runs under PELORA_EMULATOR, and PELORA_RENDER_EXE
is then the native build's."""

import glob
import gzip
import io
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

APP_ID = "io.github.pelora.Pelora"
DESKTOP_ENTRY = f"usr/share/applications/{APP_ID}.desktop"
METAINFO = f"usr/share/metainfo/{APP_ID}.metainfo.xml"

# Every file in the package, with its mode; directories are 0755 and only
# those that lead to these files.
FILES = {
    "usr/bin/pelora": 0o755,
    "usr/bin/pelora-render": 0o755,
    DESKTOP_ENTRY: 0o644,
    "usr/share/doc/pelora/changelog.gz": 0o644,
    "usr/share/doc/pelora/copyright": 0o644,
    **{f"usr/share/icons/hicolor/{size}x{size}/apps/pelora.png": 0o644 for size in (16, 24, 32, 48, 64, 128, 256)},
    "usr/share/icons/hicolor/scalable/apps/pelora.svg": 0o644,
    "usr/share/man/man1/pelora.1.gz": 0o644,
    "usr/share/man/man1/pelora-render.1.gz": 0o644,
    METAINFO: 0o644,
}

# Packages the dependencies must name: the libraries dpkg-shlibdeps finds in
# the binaries, and the font the dialog falls back to for "ｷｬﾝｾﾙ".
DEPENDS = ["libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "fonts-ipafont-gothic"]


def run(args, **kwargs):
    return subprocess.run(args, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=240,
                          **kwargs)


def lintian(*args):
    """lintian with a temporary folder of its own, removed afterwards: it
    leaves the files of its ELF cache (mldbm-elf-*) behind in TMPDIR."""
    with tempfile.TemporaryDirectory(prefix="pelora-lintian-") as tmp:
        return run(["lintian", *args], env=dict(os.environ, TMPDIR=tmp))


def architecture():
    """The package's architecture: a cross build's target's, else this machine's."""
    return (os.environ.get("PELORA_DEB_ARCHITECTURE")
            or run(["dpkg", "--print-architecture"], check=True).stdout.strip())


def package_file_name():
    return f"pelora_{os.environ['PELORA_VERSION']}_{architecture()}.deb"


def package_path():
    path = os.path.join(os.environ["PELORA_PACKAGE_DIR"], package_file_name())
    if not os.path.isfile(path):
        raise AssertionError(f"{path} is missing: package.build makes it")
    return path


def tag_lines(output):
    """The lines of a checker's report that are errors or warnings."""
    return [line for line in output.splitlines() if re.match(r"^[EW]: ", line)]


def make_package(test, out_dir):
    """Packs this build with CPack into out_dir; returns the .deb's path."""
    env = {k: v for k, v in os.environ.items() if k != "SOURCE_DATE_EPOCH"}
    done = run([os.environ["CPACK_COMMAND"], "--config",
                os.path.join(os.environ["PELORA_BUILD_DIR"], "CPackConfig.cmake"),
                "-G", "DEB", "-B", out_dir], env=env)
    test.assertEqual(done.returncode, 0, done.stdout + done.stderr)
    test.assertEqual([os.path.basename(p) for p in glob.glob(os.path.join(out_dir, "*.deb"))],
                     [package_file_name()])
    return os.path.join(out_dir, package_file_name())


class BuildTest(unittest.TestCase):
    def test_build(self):
        out_dir = os.environ["PELORA_PACKAGE_DIR"]
        shutil.rmtree(out_dir, ignore_errors=True)
        make_package(self, out_dir)


class PackageTest(unittest.TestCase):
    maxDiff = None

    def setUp(self):
        self.deb = package_path()

    def unpacked(self):
        """The package's files under a new temporary root."""
        root = tempfile.mkdtemp(prefix="pelora-deb-")
        self.addCleanup(shutil.rmtree, root, ignore_errors=True)
        done = run(["dpkg-deb", "-x", self.deb, root])
        self.assertEqual(done.returncode, 0, done.stderr)
        return root

    def test_lintian_is_clean(self):
        done = lintian("--tag-display-limit", "0", "--fail-on", "error,warning", self.deb)
        report = done.stdout + done.stderr
        self.assertEqual(tag_lines(report), [], report)
        self.assertEqual(done.returncode, 0, report)

    def test_programs_are_hardened(self):
        """Each packaged program as hardening-check sees it: a position-
        independent executable with the stack protector, FORTIFY's checked
        functions (where a call can take one), read-only relocations and
        immediate binding. Control-flow
        marks are not asked for: Debian's own C start-up files lack them, so
        no program linked here carries them. lintian, pedantic and with its
        informational tags, names no hardening tag."""
        root = self.unpacked()
        for name in ("pelora", "pelora-render"):
            with self.subTest(program=name):
                done = run(["hardening-check", "--nocfprotection", os.path.join(root, "usr/bin", name)])
                report = done.stdout + done.stderr
                for check in ("Position Independent Executable", "Stack protected",
                              "Read-only relocations", "Immediate binding"):
                    self.assertRegex(report, rf"(?m)^ {check}: yes", report)
                if name == "pelora-render":
                    # Built with the same flags as pelora: this shows
                    # FORTIFY is on for both.
                    self.assertRegex(report, r"(?m)^ Fortify Source functions: yes", report)
                    self.assertEqual(done.returncode, 0, report)
                else:
                    # pelora's calls to the library's memory functions copy
                    # rows whose sizes are known only at run time into
                    # memory the compiler cannot size, so none can take a
                    # checked form; the render pass's moves of a few pixels,
                    # which could, are the compiler's built-in moves, as a
                    # checked call each would make the pass twice as slow.
                    self.assertRegex(report, r"(?m)^ Fortify Source functions: (yes|no, only unprotected)", report)
        done = lintian("-I", "--pedantic", "--tag-display-limit", "0", self.deb)
        report = done.stdout + done.stderr
        self.assertEqual([line for line in report.splitlines() if "hardening-" in line], [], report)

    def test_control_fields(self):
        fields = {}
        key = None
        for line in run(["dpkg-deb", "-f", self.deb], check=True).stdout.splitlines():
            if line.startswith(" "):
                fields[key] += "\n" + line
            else:
                key, _, value = line.partition(":")
                fields[key] = value.strip()

        for name, value in {"Package": "pelora", "Version": os.environ["PELORA_VERSION"],
                            "Architecture": architecture(), "Section": "graphics",
                            "Priority": "optional", "Recommends": "qt6-wayland"}.items():
            with self.subTest(field=name):
                self.assertEqual(fields.get(name), value)
        with self.subTest(field="Maintainer"):
            self.assertRegex(fields.get("Maintainer", ""), r"^[^<>]+ <[^<>@\s]+@[^<>@\s]+\.[a-z]+>$")
        with self.subTest(field="Homepage"):
            self.assertRegex(fields.get("Homepage", ""), r"^https://")
        with self.subTest(field="Depends"):
            depends = {re.split(r"[\s(]", item.strip())[0] for item in fields.get("Depends", "").split(",")}
            self.assertEqual([p for p in DEPENDS if p not in depends], [], f"Depends: {fields.get('Depends')}")
        with self.subTest(field="Description"):
            synopsis, _, extended = fields.get("Description", "").partition("\n")
            self.assertTrue(0 < len(synopsis) <= 80 and not synopsis.endswith("."), synopsis)
            lines = extended.splitlines()
            self.assertGreaterEqual(len(lines), 3, "the extended description says too little")
            self.assertTrue(all(line.startswith(" ") and len(line) <= 80 for line in lines), extended)

    def test_files_listed(self):
        listing = subprocess.run(["dpkg-deb", "--fsys-tarfile", self.deb], stdin=subprocess.DEVNULL,
                                 capture_output=True, timeout=60, check=True).stdout
        files, dirs, others = {}, set(), []
        with tarfile.open(fileobj=io.BytesIO(listing)) as tar:
            for member in tar.getmembers():
                path = os.path.normpath(member.name)
                path = "" if path == "." else path
                with self.subTest(owner=path):
                    self.assertEqual((member.uname, member.gname, member.uid, member.gid),
                                     ("root", "root", 0, 0))
                if member.isdir():
                    if path:
                        dirs.add(path)
                        with self.subTest(directory=path):
                            self.assertEqual(oct(member.mode & 0o7777), oct(0o755))
                elif member.isfile():
                    files[path] = member.mode & 0o7777
                    if path.endswith(".gz"):
                        header = tar.extractfile(member).read(10)
                        with self.subTest(compressed=path):
                            # gzip -n: no file name (flag 0x08) and no time in
                            # the header, so the bytes do not vary by build.
                            self.assertEqual((header[:2], header[3] & 0x08, header[4:8]),
                                             (b"\x1f\x8b", 0, b"\0\0\0\0"))
                else:
                    others.append(path)

        self.assertEqual({p: oct(m) for p, m in files.items()}, {p: oct(m) for p, m in FILES.items()})
        self.assertEqual(others, [], "links or special files")
        needed = set()
        for path in FILES:
            parent = os.path.dirname(path)
            while parent:
                needed.add(parent)
                parent = os.path.dirname(parent)
        self.assertEqual(sorted(dirs), sorted(needed), "directories that lead to no file")

    def test_metadata_validates(self):
        root = self.unpacked()
        metainfo = os.path.join(root, METAINFO)
        entry = os.path.join(root, DESKTOP_ENTRY)
        for name, args in [("appstreamcli validate", ["appstreamcli", "validate", "--no-net", metainfo]),
                           ("appstreamcli validate-tree", ["appstreamcli", "validate-tree", "--no-net", root]),
                           ("desktop-file-validate", ["desktop-file-validate", entry])]:
            with self.subTest(check=name):
                done = run(args)
                report = done.stdout + done.stderr
                self.assertEqual((done.returncode, tag_lines(report)), (0, []), report)
                if name == "desktop-file-validate":
                    self.assertEqual(report, "")

        component = ElementTree.parse(metainfo).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual([(e.get("type"), e.text) for e in component.iter("launchable")],
                         [("desktop-id", os.path.basename(DESKTOP_ENTRY))])
        self.assertEqual(sorted(e.text for e in component.iter("binary")),
                         sorted(os.listdir(os.path.join(root, "usr/bin"))), "provides")
        self.assertEqual([(e.get("version"), e.get("date")) for e in component.iter("release")],
                         [(os.environ["PELORA_VERSION"], os.environ["PELORA_RELEASE_DATE"])])
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        self.assertRegex(component.findtext("screenshots/screenshot/image", ""), r"^https://.*\.png$")

    def test_compose_keeps_the_component(self):
        """What a distribution's catalogue builder makes of the package: the
        component kept, with icons cached at 64 and 128 pixels from the
        hicolor set, and no error or warning."""
        root = self.unpacked()
        result = tempfile.mkdtemp(prefix="pelora-compose-")
        self.addCleanup(shutil.rmtree, result, ignore_errors=True)
        done = run(["appstreamcli", "compose", "--no-net", "--print-report=full", f"--result-root={result}",
                    "--origin=pelora", root])
        report = done.stdout + done.stderr
        self.assertEqual((done.returncode, tag_lines(report)), (0, []), report)
        self.assertNotRegex(report, r"(?m)^\s*[EW]: ", report)

        catalogues = glob.glob(os.path.join(result, "**", "pelora.xml.gz"), recursive=True)
        self.assertEqual(len(catalogues), 1, report)
        with gzip.open(catalogues[0]) as f:
            components = ElementTree.parse(f).getroot().findall("component")
        self.assertEqual([c.findtext("id") for c in components], [APP_ID], "the catalogue keeps the component")
        cached = {(int(e.get("width")), e.text) for e in components[0].iter("icon") if e.get("type") == "cached"}
        for size in (64, 128):
            with self.subTest(icon=size):
                self.assertIn((size, f"{APP_ID}.png"), cached)
                icons = glob.glob(os.path.join(result, "**", "icons", "pelora", f"{size}x{size}", f"{APP_ID}.png"),
                                  recursive=True)
                self.assertEqual(len(icons), 1, f"no cached {size} x {size} icon")
                with open(icons[0], "rb") as f:
                    head = f.read(24)
                self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
                self.assertEqual((int.from_bytes(head[16:20], "big"), int.from_bytes(head[20:24], "big")),
                                 (size, size))

    def test_licence_is_that_of_LICENSE(self):
        """The copyright file in the machine-readable format, with the
        licence's name and whole text, and the year and holder as LICENSE
        writes them; the metainfo names the same licence."""
        with open(os.environ["PELORA_LICENSE_FILE"], encoding="utf-8") as f:
            licence = f.read()
        notice = re.search(r"(?m)^Copyright \(c\) (\d+ .+)$", licence)
        self.assertIsNotNone(notice, "LICENSE has no copyright line")
        permission = licence[notice.end():].strip()
        root = self.unpacked()
        with open(os.path.join(root, "usr/share/doc/pelora/copyright"), encoding="utf-8") as f:
            paragraphs = f.read().split("\n\n")
        header, files = paragraphs[0], paragraphs[1]
        self.assertRegex(header, r"^Format: https://www\.debian\.org/doc/packaging-manuals/copyright-format/1\.0/\n")
        fields = re.match(r"Files: \*\nCopyright: (.+)\nLicense: MIT\n((?: .*\n?)+)$", files)
        self.assertIsNotNone(fields, files)
        self.assertEqual(fields.group(1), notice.group(1))
        text = "\n".join("" if line == " ." else line[1:] for line in fields.group(2).rstrip("\n").split("\n"))
        self.assertEqual(text, permission, "the licence's text is not LICENSE's")
        self.assertEqual(paragraphs[2:], [], "a paragraph after the Files paragraph")

        component = ElementTree.parse(os.path.join(root, METAINFO)).getroot()
        self.assertEqual((component.findtext("project_license"), component.findtext("metadata_license")),
                         ("MIT", "CC0-1.0"))
        self.assertTrue(licence.startswith("MIT License\n"), "LICENSE is not the MIT licence")

    def test_packs_the_same_twice(self):
        with tempfile.TemporaryDirectory(prefix="pelora-deb-") as out_dir:
            again = make_package(self, out_dir)
            with open(self.deb, "rb") as first, open(again, "rb") as second:
                self.assertTrue(first.read() == second.read(), "a second packing gives other bytes")

    def test_render_same_image(self):
        root = self.unpacked()
        packaged = os.path.join(root, "usr/bin/pelora-render")
        # name, the options, the file's extension
        cases = [("scene, PNG", [], "png"), ("scene, PPM", [], "ppm"),
                 ("test pattern, PNG", ["--test-pattern"], "png"),
                 ("test pattern, PPM", ["--test-pattern"], "ppm")]
        for name, options, ext in cases:
            with self.subTest(case=name):
                outputs = []
                emulator = os.environ.get("PELORA_EMULATOR", "").split()
                for program in ([*emulator, packaged], [os.environ["PELORA_RENDER_EXE"]]):
                    path = os.path.join(root, f"out-{len(outputs)}.{ext}")
                    done = run([*program, *options, path])
                    self.assertEqual(done.returncode, 0, f"{program}: {done.stderr}")
                    with open(path, "rb") as f:
                        outputs.append(f.read())
                self.assertGreater(len(outputs[0]), 0)
                self.assertTrue(outputs[0] == outputs[1],
                                f"{name}: the packaged program writes {len(outputs[0])} bytes that differ "
                                f"from the build's {len(outputs[1])}")


if __name__ == "__main__":
    unittest.main()
