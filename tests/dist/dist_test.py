"""The downloads scripts/dist makes. DistBuild runs it twice from clean,
into two folders with the same SOURCE_DATE_EPOCH (the first and the second
run, in parallel or not), and a third time from a clone of HEAD at another
path, under umask 077, another time zone and a Japanese locale; the other
tests read what they made: the six downloads and a SHA256SUMS that
sha256sum -c accepts, the same bytes from every run, what the zips and the
archive hold, and the source archive, unpacked elsewhere, configured with
every part on and built."""

import datetime
import hashlib
import json
import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import unittest
import zipfile

VERSION = os.environ.get("PELORA_VERSION", "")
DOWNLOADS = [f"pelora_{VERSION}_amd64.deb", f"pelora_{VERSION}_arm64.deb", f"Pelora-{VERSION}-setup.exe",
             f"Pelora-{VERSION}-win64.zip", f"Pelora-{VERSION}-web.zip", f"pelora-{VERSION}.tar.gz"]


def out_dir(run):
    return os.path.join(os.environ["PELORA_DIST_DIR"], run)


def read(path):
    with open(path, "rb") as f:
        return f.read()


class DistBuild(unittest.TestCase):
    def make(self, run, dist=os.environ.get("PELORA_DIST"), env=None, umask=None):
        out = out_dir(run)
        done = subprocess.run([dist, "--out", out], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=1800,
                              umask=-1 if umask is None else umask,
                              env=dict(env or os.environ, SOURCE_DATE_EPOCH=os.environ["PELORA_DIST_EPOCH"]))
        self.assertEqual(done.returncode, 0, done.stdout[-4000:] + done.stderr[-4000:])

    def test_first(self):
        self.make("first")

    def test_second(self):
        self.make("second")

    def test_elsewhere(self):
        """From a clone at another path, under a restrictive umask, Tokyo's
        time zone and Japanese (a locale of the test's own, made with
        localedef from Debian's ja_JP definition)."""
        run = out_dir("elsewhere")
        clone = run + "-clone"
        shutil.rmtree(clone, ignore_errors=True)
        subprocess.run(["git", "clone", "--quiet", "--no-hardlinks", os.environ["PELORA_SOURCE_DIR"], clone],
                       check=True, stdin=subprocess.DEVNULL, timeout=300)
        locales = run + "-locale"
        os.makedirs(locales, exist_ok=True)
        subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", os.path.join(locales, "ja_JP.UTF-8")],
                       check=True, stdin=subprocess.DEVNULL, capture_output=True, timeout=300)
        env = dict(os.environ, TZ="Asia/Tokyo", LOCPATH=locales, LANG="ja_JP.UTF-8", LC_ALL="ja_JP.UTF-8")
        try:
            self.make("elsewhere", dist=os.path.join(clone, "scripts", "dist"), env=env, umask=0o077)
        finally:
            shutil.rmtree(clone)
            shutil.rmtree(locales)


class DistTest(unittest.TestCase):
    maxDiff = None

    def test_downloads_and_checksums(self):
        out = out_dir("first")
        self.assertEqual(sorted(os.listdir(out)), sorted(DOWNLOADS + ["SHA256SUMS"]))
        done = subprocess.run(["sha256sum", "--strict", "-c", "SHA256SUMS"], cwd=out, stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        self.assertEqual(sorted(done.stdout.splitlines()), sorted(f"{name}: OK" for name in DOWNLOADS))

    def test_same_bytes_twice(self):
        for name in DOWNLOADS:
            with self.subTest(download=name):
                first, second = read(os.path.join(out_dir("first"), name)), read(os.path.join(out_dir("second"), name))
                self.assertTrue(first == second, f"{name}: two runs from clean give other bytes "
                                f"(sha256 {hashlib.sha256(first).hexdigest()[:16]} and "
                                f"{hashlib.sha256(second).hexdigest()[:16]})")

    def test_same_bytes_elsewhere(self):
        """The third run's SHA256SUMS, and so every download, as the first's;
        a file that differs is named."""
        sums = [read(os.path.join(out_dir(run), "SHA256SUMS")).decode() for run in ("first", "elsewhere")]
        self.assertEqual(sums[0].splitlines(), sums[1].splitlines())

    def test_zip_holds_the_programs_licence_and_note(self):
        prefix = f"Pelora-{VERSION}/"
        with zipfile.ZipFile(os.path.join(out_dir("first"), f"Pelora-{VERSION}-win64.zip")) as archive:
            self.assertIsNone(archive.testzip())
            infos = archive.infolist()
            self.assertEqual([i.filename for i in infos],
                             [prefix + n for n in ("pelora.exe", "pelora-render.exe", "LICENSE.txt", "README.txt")])
            epoch = int(os.environ["PELORA_DIST_EPOCH"])
            for info in infos:
                with self.subTest(member=info.filename):
                    # The fixed time, no extra fields that carry others.
                    self.assertEqual(info.extra, b"")
                    self.assertEqual(info.date_time, self.zip_time(epoch))
            for exe in ("pelora.exe", "pelora-render.exe"):
                self.assertEqual(archive.read(prefix + exe)[:2], b"MZ", exe)
            licence = archive.read(prefix + "LICENSE.txt").decode("utf-8")
            with open(os.environ["PELORA_LICENSE_FILE"], encoding="utf-8") as f:
                self.assertEqual(licence, f.read().replace("\n", "\r\n"))
            note = archive.read(prefix + "README.txt").decode("utf-8")
            self.assertIn(f"Pelora {VERSION}", note)
            self.assertNotRegex(note, r"@[A-Z]+@", "a placeholder left in the note")

    def test_web_zip_holds_the_page(self):
        """The page and what it loads, both modules, the font with its
        licence, and the program's licence; the page names only files the
        zip holds."""
        prefix = f"Pelora-{VERSION}-web/"
        with zipfile.ZipFile(os.path.join(out_dir("first"), f"Pelora-{VERSION}-web.zip")) as archive:
            self.assertIsNone(archive.testzip())
            names = {i.filename[len(prefix):] for i in archive.infolist() if i.filename.startswith(prefix)}
            self.assertEqual(len(names), len(archive.infolist()), "every member under the one folder")
            for name in ("index.html", "pelora-page.js", "page.css",
                         "pelora.webmanifest", "service-worker.js", "pelora.svg", "pelora.js", "pelora.wasm",
                         "pelora-nosimd.js", "pelora-nosimd.wasm", "fonts/pelora-dialog-gothic.woff",
                         "fonts/IPA_Font_License.txt", "fonts/README.txt", "LICENSE.txt"):
                self.assertIn(name, names)
            # The service worker keeps every file of the page (the licence
            # beside it is no file of the page).
            worker = archive.read(prefix + "service-worker.js").decode("utf-8")
            kept = json.loads(re.search(r"const kFiles = (\[.*\]);", worker).group(1))
            self.assertEqual(sorted(kept), sorted(names - {"service-worker.js", "LICENSE.txt"}))
            for wasm in ("pelora.wasm", "pelora-nosimd.wasm"):
                self.assertEqual(archive.read(prefix + wasm)[:4], b"\0asm", wasm)
            page = archive.read(prefix + "index.html").decode("utf-8")
            for linked in re.findall(r'(?:src|href)="([^"]+)"', page):
                self.assertIn(linked, names, "index.html loads it")
            epoch = int(os.environ["PELORA_DIST_EPOCH"])
            for info in archive.infolist():
                self.assertEqual((info.extra, info.date_time), (b"", self.zip_time(epoch)), info.filename)
            with open(os.environ["PELORA_LICENSE_FILE"], encoding="utf-8") as f:
                self.assertEqual(archive.read(prefix + "LICENSE.txt").decode("utf-8"), f.read())

    @staticmethod
    def zip_time(epoch):
        stamp = datetime.datetime.fromtimestamp(epoch, datetime.timezone.utc).timetuple()[:6]
        # Zip keeps even seconds.
        return max(stamp[:5] + (stamp[5] // 2 * 2,), (1980, 1, 1, 0, 0, 0))

    def test_source_archive_builds(self):
        """The archive holds HEAD's files; unpacked elsewhere, it configures
        with the release preset (tests and benchmarks on) and builds, and its
        pelora-render writes this build's images."""
        archive = os.path.join(out_dir("first"), f"pelora-{VERSION}.tar.gz")
        with tarfile.open(archive) as tar:
            names = {m.name for m in tar.getmembers() if m.isfile()}
        tracked = subprocess.run(["git", "ls-tree", "-r", "--name-only", "HEAD"], cwd=os.environ["PELORA_SOURCE_DIR"],
                                 capture_output=True, text=True, check=True).stdout.splitlines()
        self.assertEqual(sorted(names), sorted(f"pelora-{VERSION}/{p}" for p in tracked), "HEAD's files")

        with tempfile.TemporaryDirectory(prefix="pelora-src-") as tmp:
            subprocess.run(["tar", "-xzf", archive, "-C", tmp], check=True, timeout=120)
            src = os.path.join(tmp, f"pelora-{VERSION}")
            # On every core, as scripts/dist builds, unless told otherwise.
            env = dict(os.environ)
            env.setdefault("CMAKE_BUILD_PARALLEL_LEVEL", str(len(os.sched_getaffinity(0))))
            for step in (["cmake", "--preset", "release"], ["cmake", "--build", "--preset", "release"]):
                done = subprocess.run(step, cwd=src, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                      timeout=1500, env=env)
                self.assertEqual(done.returncode, 0, f"{' '.join(step)}:\n{done.stdout[-4000:]}{done.stderr[-4000:]}")
            for options in ([], ["--test-pattern"]):
                with self.subTest(image=options or "scene"):
                    images = []
                    for program in (os.path.join(src, "build", "tools", "pelora-render"),
                                    os.environ["PELORA_RENDER_EXE"]):
                        path = os.path.join(tmp, f"image-{len(images)}.ppm")
                        subprocess.run([program, *options, path], check=True, timeout=60)
                        images.append(read(path))
                    self.assertTrue(images[0] == images[1], "the archive's pelora-render writes other bytes")


if __name__ == "__main__":
    unittest.main()
