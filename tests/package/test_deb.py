"""The Debian package, built by tools/package-deb.sh into a scratch folder:
lintian accepts it, it holds what it should, depends on what the program
links, its postinst triggers udev only where udev runs, and the program
unpacked from it runs and finds its catalog. Nothing is installed."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

from package_case import (ENGLISH, INSTALLED_FILES, JAPANESE, MANUAL, PROGRAM, SCRATCH, SOURCE, has_japanese_locale,
                          help_text, project_version, run)

# Lintian warnings accepted, each with the reason. Errors are never accepted.
ACCEPTED_WARNINGS = {}

# Where the package puts what `cmake --install` puts under the prefix: the
# prefix is /usr, and the udev rule goes to /lib as this release's udev
# packages do; the manual page is compressed; the package adds its papers.
PACKAGE_FILES = {
    "/" + ("lib/udev/rules.d/70-lmx-printer.rules" if path.startswith("lib/udev/") else
           "usr/" + path + (".gz" if path.startswith("share/man/") else ""))
    for path in INSTALLED_FILES
} | {"/usr/share/doc/lmx-update/changelog.gz", "/usr/share/doc/lmx-update/copyright"}


def changelog_version():
    return run(["dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian", "changelog"), "-S", "Version"]).stdout.strip()


def package_of(library_path):
    """The installed package that holds a shared library ("libusb-1.0-0")."""
    candidates = [library_path, os.path.realpath(library_path)]
    candidates += ["/usr" + path for path in list(candidates) if path.startswith("/lib")]
    for path in candidates:
        found = subprocess.run(["dpkg", "-S", path], capture_output=True, text=True)
        if found.returncode == 0:
            return found.stdout.split(":")[0]
    raise AssertionError("no package holds " + library_path)


def needed_libraries(program):
    """Paths of the shared libraries a program names as NEEDED."""
    dynamic = run(["readelf", "-d", program]).stdout
    names = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]", dynamic)
    cache = run(["ldconfig", "-p"]).stdout
    paths = []
    for name in names:
        match = re.search(r"^\s*%s \(libc6,x86-64[^)]*\) => (\S+)$" % re.escape(name), cache, re.M)
        if match is None:
            match = re.search(r"^\s*%s \([^)]*\) => (\S+)$" % re.escape(name), cache, re.M)
        paths.append(match.group(1))
    return paths


class Package:
    """The package built once for this module, and unpacked."""
    version = deb = folder = unpacked = control = program = None


def setUpModule():
    Package.version = changelog_version()
    out = os.path.join(SCRATCH, "deb")
    built = subprocess.run([os.path.join(SOURCE, "tools", "package-deb.sh"), out], capture_output=True, text=True)
    if built.returncode != 0:
        raise AssertionError("tools/package-deb.sh failed:\n" + built.stdout + built.stderr)
    architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    Package.deb = os.path.join(out, "lmx-update_%s_%s.deb" % (Package.version, architecture))
    Package.folder = tempfile.TemporaryDirectory(dir=SCRATCH)
    Package.unpacked = os.path.join(Package.folder.name, "root")
    Package.control = os.path.join(Package.folder.name, "control")
    run(["dpkg-deb", "-x", Package.deb, Package.unpacked])
    run(["dpkg-deb", "-e", Package.deb, Package.control])
    Package.program = os.path.join(Package.unpacked, "usr", "bin", "lmx-update")


def tearDownModule():
    if Package.folder:
        Package.folder.cleanup()


class DebianPackage(unittest.TestCase):
    def field(self, name):
        return run(["dpkg-deb", "-f", Package.deb, name]).stdout.strip()

    def test_lintian_reports_no_error_and_no_unexplained_warning(self):
        result = run(["lintian", "--fail-on", "none", "--info", Package.deb], check=False)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        tags = re.findall(r"^([EW]): lmx-update(?: \S+)?: (\S+)(.*)$", result.stdout, re.M)
        refused = [" ".join(tag) for tag in tags if tag[0] == "E" or tag[1] not in ACCEPTED_WARNINGS]
        self.assertEqual(refused, [], result.stdout)

    def test_versions_agree(self):
        self.assertEqual(Package.version, project_version())
        with open(os.path.join(SOURCE, "res", "updater.rc"), encoding="utf-8") as f:
            file_version = re.search(r'VALUE "FileVersion", "([\d.]+)"', f.read()).group(1)
        self.assertEqual(file_version, Package.version + ".0")
        self.assertEqual(self.field("Version"), Package.version)

    def test_holds_the_installed_files_and_nothing_else(self):
        listing = run(["dpkg-deb", "-c", Package.deb]).stdout
        files = {line.split()[-1][1:] for line in listing.splitlines() if not line.startswith("d")}
        self.assertEqual(files, PACKAGE_FILES)

    def test_unpacked_program_runs_and_finds_its_catalog(self):
        self.assertEqual(run([Package.program, "--version"]).stdout, "lmx-update %s\n" % Package.version)
        self.assertEqual(help_text(Package.program, ENGLISH), help_text(PROGRAM, ENGLISH))
        if not has_japanese_locale():
            self.skipTest("no ja_JP.UTF-8 locale on this machine (tools/setup.sh makes one)")
        self.assertEqual(help_text(Package.program, JAPANESE), help_text(PROGRAM, JAPANESE))
        self.assertNotEqual(help_text(Package.program, JAPANESE), help_text(PROGRAM, ENGLISH))

    def test_depends_on_the_package_of_every_library_it_links(self):
        depends = {re.split(r"[ (]", item.strip())[0] for item in self.field("Depends").split(",")}
        libraries = needed_libraries(Package.program)
        self.assertTrue(any("libusb-1.0" in path for path in libraries), libraries)
        for path in libraries:
            with self.subTest(library=path):
                self.assertIn(package_of(path), depends)

    def test_packaged_manual_page_is_the_built_one(self):
        packaged = run(["man", "-l", os.path.join(Package.unpacked, "usr/share/man/man1/lmx-update.1.gz")],
                       MANWIDTH="80").stdout
        self.assertEqual(packaged, run(["man", "-l", MANUAL], MANWIDTH="80").stdout)

    def test_files_named_by_the_manual_page_are_in_the_package(self):
        manual = run(["man", "-l", MANUAL], MANWIDTH="200").stdout
        section = re.search(r"^FILES\n(.*?)^\S", manual, re.M | re.S).group(1)
        paths = re.findall(r"^\s{7}(/\S+)$", section, re.M)
        self.assertTrue(paths, section)
        for path in paths:
            self.assertTrue(os.path.isfile(os.path.join(Package.unpacked, path.lstrip("/"))), path)


class BuildDependencies(unittest.TestCase):
    """The package build checks debian/control's Build-Depends and nothing
    more: it never runs the test toolchain's setup (Wine, Chromium,
    Emscripten, a foreign architecture), and names what is missing."""

    def test_a_missing_build_dependency_is_named_and_nothing_is_set_up(self):
        with tempfile.TemporaryDirectory(dir=SCRATCH) as copy:
            os.makedirs(os.path.join(copy, "tools"))
            shutil.copy(os.path.join(SOURCE, "tools", "package-deb.sh"), os.path.join(copy, "tools"))
            shutil.copytree(os.path.join(SOURCE, "debian"), os.path.join(copy, "debian"))
            # A setup that only says it ran.
            ran = os.path.join(copy, "setup-ran")
            with open(os.path.join(copy, "tools", "setup.sh"), "w") as f:
                f.write("#!/bin/sh\ntouch '%s'\n" % ran)
            os.chmod(os.path.join(copy, "tools", "setup.sh"), 0o755)
            control = os.path.join(copy, "debian", "control")
            with open(control) as f:
                text = f.read()
            with open(control, "w") as f:
                f.write(text.replace("Build-Depends: ", "Build-Depends: lmx-no-such-tool (>= 2), ", 1))
            result = run([os.path.join(copy, "tools", "package-deb.sh"), os.path.join(copy, "out")], check=False)
            self.assertNotEqual(result.returncode, 0, result)
            self.assertIn("lmx-no-such-tool (>= 2)", result.stderr)
            self.assertIn("sudo apt-get install lmx-no-such-tool\n", result.stderr)
            self.assertFalse(os.path.exists(ran), "the package build ran tools/setup.sh")
            self.assertFalse(os.path.exists(os.path.join(copy, "out")))


class Postinst(unittest.TestCase):
    """The package's postinst, run with a udevadm that only records its
    arguments, in a private mount namespace: never on this machine's udev."""

    def setUp(self):
        if subprocess.run(["unshare", "-rm", "true"], capture_output=True).returncode != 0:
            self.skipTest("no private mount namespace here (unshare -rm)")
        self.postinst = os.path.join(Package.control, "postinst")
        self.folder = tempfile.TemporaryDirectory(dir=SCRATCH)
        self.addCleanup(self.folder.cleanup)

    def fake_udevadm(self):
        bin_folder = tempfile.mkdtemp(dir=self.folder.name)
        record = os.path.join(bin_folder, "calls")
        with open(os.path.join(bin_folder, "udevadm"), "w") as f:
            f.write('#!/bin/sh\necho "$*" >>%s\n' % record)
        os.chmod(os.path.join(bin_folder, "udevadm"), 0o755)
        return bin_folder, record

    def calls(self, record):
        if not os.path.exists(record):
            return []
        with open(record) as f:
            return f.read().splitlines()

    def run_postinst(self, path, with_udev_running, action="configure"):
        script = "PATH=%s /bin/sh %s %s" % (path, self.postinst, action)
        if with_udev_running:
            # A private mount namespace: /run/udev exists only for the script.
            script = "mount -t tmpfs none /run && mkdir /run/udev && " + script
        else:
            script = "mount -t tmpfs none /run && " + script
        return subprocess.run(["unshare", "-rm", "sh", "-c", script], capture_output=True, text=True)

    def test_triggers_the_printers_only_when_udev_runs(self):
        cases = (
            # udev running, action: the udevadm calls expected
            (True, "configure", ["control --reload-rules",
                                 "trigger --subsystem-match=usb --attr-match=idVendor=4c5a --attr-match=idProduct=0e17"]),
            (False, "configure", []),
            (True, "abort-upgrade", []),
        )
        for udev_running, action, expected in cases:
            with self.subTest(udev_running=udev_running, action=action):
                bin_folder, record = self.fake_udevadm()
                result = self.run_postinst(bin_folder, udev_running, action)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(self.calls(record), expected)

    def test_succeeds_without_udevadm(self):
        empty = tempfile.mkdtemp(dir=self.folder.name)
        result = self.run_postinst(empty, True)
        self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_a_failing_udevadm_does_not_fail_the_installation(self):
        bin_folder, _ = self.fake_udevadm()
        with open(os.path.join(bin_folder, "udevadm"), "w") as f:
            f.write("#!/bin/sh\nexit 1\n")
        self.assertEqual(self.run_postinst(bin_folder, True).returncode, 0)


if __name__ == "__main__":
    unittest.main()
