"""tools/release-folder.sh, the last step of tools/release.sh: from what the
release builds made, one folder with the .exe, the .deb and the page, a
SHA256SUMS that `sha256sum -c` accepts and that lists every file a user
downloads (and nothing kept back), and a listing of sizes and hashes."""
import hashlib
import os
import subprocess
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
SCRIPT = os.path.join(ROOT, "tools", "release-folder.sh")
EXE = "LMXFirmwareUpdater.exe"
DEB = "lmx-update_2.0.0_amd64.deb"
DBGSYM = "lmx-update-dbgsym_2.0.0_amd64.deb"
PAGE = {"index.html": b"<!doctype html>", "lmx_updater.js": b"// loader", "lmx_updater.wasm": b"\0asm\1\0\0\0" * 50,
        "texts.json": "{\"ja\": \"アップデート開始\"}".encode()}


def sha256(data):
    return hashlib.sha256(data).hexdigest()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class ReleaseFolder(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="lmx-release-folder.")
        self.addCleanup(self.work.cleanup)
        self.app, self.page, self.debs = (os.path.join(self.work.name, n) for n in ("app", "page", "debs"))
        self.dist = os.path.join(self.work.name, "dist")
        self.exe = b"MZ" + bytes(range(256)) * 8
        write(os.path.join(self.app, EXE), self.exe)
        write(os.path.join(self.app, EXE + ".sha256"), ("%s  %s\n" % (sha256(self.exe), EXE)).encode())
        write(os.path.join(self.app, "LMXFirmwareUpdater.debug"), b"symbols")
        for name, data in PAGE.items():
            write(os.path.join(self.page, name), data)
        self.deb = b"!<arch>\ndebian-binary"
        write(os.path.join(self.debs, DEB), self.deb)
        write(os.path.join(self.debs, DBGSYM), b"!<arch>\ndbgsym")

    def release(self):
        return subprocess.run([SCRIPT, self.dist, self.app, self.page, self.debs],
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, timeout=60)

    def files_in_dist(self):
        found = set()
        for folder, _, names in os.walk(self.dist):
            found.update(os.path.relpath(os.path.join(folder, n), self.dist) for n in names)
        return found

    def sums(self, folder):
        with open(os.path.join(folder, "SHA256SUMS"), encoding="utf-8") as f:
            return {line[66:].rstrip("\n"): line[:64] for line in f}

    def test_every_download_is_listed_with_its_own_hash_and_sha256sum_accepts_it(self):
        result = self.release()
        self.assertEqual(result.returncode, 0, result.stderr)
        downloads = {EXE: sha256(self.exe), DEB: sha256(self.deb)}
        downloads.update({"web/" + name: sha256(data) for name, data in PAGE.items()})
        self.assertEqual(self.sums(self.dist), downloads)
        self.assertEqual(self.sums(os.path.join(self.dist, "web")), {n: sha256(d) for n, d in PAGE.items()})
        self.assertEqual(self.files_in_dist(), set(downloads) | {
            "SHA256SUMS", "web/SHA256SUMS", EXE + ".sha256", "LMXFirmwareUpdater.debug", DBGSYM})
        for folder in (self.dist, os.path.join(self.dist, "web")):
            check = subprocess.run(["sha256sum", "-c", "SHA256SUMS"], cwd=folder,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
            self.assertEqual(check.returncode, 0, check.stdout)

    def test_the_listing_shows_each_file_with_its_size_and_hash(self):
        result = self.release()
        self.assertEqual(result.returncode, 0, result.stderr)
        rows = {line.split()[0]: line.split()[1:] for line in result.stdout.splitlines()[1:]}
        self.assertEqual(set(rows), self.files_in_dist())
        for name, row in rows.items():
            with open(os.path.join(self.dist, name), "rb") as f:
                data = f.read()
            self.assertEqual(row[:2], [str(len(data)), sha256(data)], name)
            kept_back = name in ("LMXFirmwareUpdater.debug", DBGSYM)
            self.assertEqual("do not publish" in " ".join(row), kept_back, name)

    def test_nothing_of_an_earlier_release_stays(self):
        write(os.path.join(self.dist, "web", "old.js"), b"stale")
        write(os.path.join(self.dist, "lmx-update_1.0.0_amd64.deb"), b"stale")
        result = self.release()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertNotIn("web/old.js", self.files_in_dist())
        self.assertNotIn("lmx-update_1.0.0_amd64.deb", self.files_in_dist())

    def test_without_a_debug_package_the_release_is_still_made(self):
        os.remove(os.path.join(self.debs, DBGSYM))
        result = self.release()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn(DEB, self.sums(self.dist))

    def test_a_missing_or_wrong_piece_stops_the_release_without_a_sums_file(self):
        # Each spoils the inputs of a fresh setUp, so paths are looked up when it runs.
        cases = {
            "no .deb": lambda: os.remove(os.path.join(self.debs, DEB)),
            "two .debs": lambda: write(os.path.join(self.debs, "lmx-update_1.0.0_amd64.deb"), b"old"),
            "no .exe": lambda: os.remove(os.path.join(self.app, EXE)),
            "no debug file": lambda: os.remove(os.path.join(self.app, "LMXFirmwareUpdater.debug")),
            "no page": lambda: os.remove(os.path.join(self.page, "index.html")),
            ".exe not the one its .sha256 names": lambda: write(os.path.join(self.app, EXE), b"MZ other"),
        }
        for case, spoil in cases.items():
            with self.subTest(case):
                self.setUp()
                spoil()
                result = self.release()
                self.assertNotEqual(result.returncode, 0, result.stdout)
                self.assertFalse(os.path.exists(os.path.join(self.dist, "SHA256SUMS")))


if __name__ == "__main__":
    unittest.main()
