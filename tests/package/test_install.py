"""`cmake --install` of the native build: every file in its place under the
prefix, inside DESTDIR, and an installed copy that finds its own catalog."""
import os
import shutil
import stat
import subprocess
import unittest

from package_case import (BUILD, ENGLISH, INSTALLED_FILES, JAPANESE, PROGRAM, has_japanese_locale, help_text,
                          project_version, run, scratch_folder)


def install(destdir, prefix=None):
    command = ["cmake", "--install", BUILD] + (["--prefix", prefix] if prefix else [])
    subprocess.run(command, check=True, capture_output=True, env=dict(os.environ, DESTDIR=destdir))


def files_with_modes(root):
    found = {}
    for folder, _, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            found[os.path.relpath(path, root)] = stat.S_IMODE(os.lstat(path).st_mode)
    return found


class Install(unittest.TestCase):
    def test_files_under_each_prefix_inside_destdir(self):
        # None: the prefix the build was configured with (CMake's default).
        for prefix, under in ((None, "usr/local"), ("/usr", "usr"), ("/opt/lmx-update", "opt/lmx-update")):
            with self.subTest(prefix=prefix):
                destdir = scratch_folder(self)
                install(destdir, prefix)
                expected = {os.path.join(under, path): mode for path, mode in INSTALLED_FILES.items()}
                self.assertEqual(files_with_modes(destdir), expected)

    def test_installed_program_finds_its_own_catalog(self):
        if not has_japanese_locale():
            self.skipTest("no ja_JP.UTF-8 locale on this machine (tools/setup.sh makes one)")
        destdir = scratch_folder(self)
        install(destdir, "/opt/lmx-update")
        installed = os.path.join(destdir, "opt/lmx-update/bin/lmx-update")
        self.assertEqual(run([installed, "--version"]).stdout, "lmx-update %s\n" % project_version())
        english = help_text(PROGRAM, ENGLISH)
        japanese = help_text(PROGRAM, JAPANESE)
        self.assertNotEqual(japanese, english)
        self.assertEqual(help_text(installed, JAPANESE), japanese)
        # Without the installed catalog it falls back to English: it was that
        # catalog it found, not the build tree's.
        shutil.rmtree(os.path.join(destdir, "opt/lmx-update/share/locale"))
        self.assertEqual(help_text(installed, JAPANESE), english)


if __name__ == "__main__":
    unittest.main()
