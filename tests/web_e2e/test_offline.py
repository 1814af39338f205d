"""The page once opened opens again without a network, from the files its
service worker kept, and can be installed as an app. A new release replaces
the kept files whole: a release the host serves only in part is not taken,
and the kept one stays whole."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from web_case import MODEL_A, PAGE, SOURCE, WebCase, texts

STAGE = PAGE + "-stage"
TEXTS_JSON = os.path.join(os.path.dirname(PAGE), "page-texts.json")
RELEASE_PAGE = os.path.join(SOURCE, "web", "build_tools", "release_page.py")


def release_of(folder):
    (name,) = os.listdir(os.path.join(folder, "v"))
    return name


class Offline(WebCase):
    def setUp(self):
        super().setUp()
        self.server = self.harness.server
        self.addCleanup(setattr, self.server, "offline", False)
        self.addCleanup(setattr, self.server, "folder", self.server.folder)
        self.folders = []
        self.addCleanup(lambda: [shutil.rmtree(f, ignore_errors=True) for f in self.folders])

    def new_release(self, change):
        """The built page with one staged file changed, laid out as a build
        would lay it out."""
        stage = tempfile.mkdtemp(prefix="lmx-stage-")
        out = tempfile.mkdtemp(prefix="lmx-release-")
        self.folders += [stage, out]
        shutil.copytree(STAGE, stage, dirs_exist_ok=True)
        with open(os.path.join(stage, "page.css"), "a") as f:
            f.write("\n/* %s */\n" % change)
        os.makedirs(os.path.join(out, "v"))
        subprocess.run([sys.executable, RELEASE_PAGE, stage, os.path.join(SOURCE, "web", "page"), TEXTS_JSON, out],
                       check=True)
        return out

    def kept_releases(self):
        return self.page.evaluate("caches.keys()")

    def wait_kept(self, release):
        self.page.evaluate("navigator.serviceWorker.ready")
        self.wait_until("the release %s kept alone" % release,
                        lambda: self.kept_releases() == ["lmx-page-" + release])

    def shown_release(self):
        return self.page.evaluate("document.querySelector('script[type=module]').getAttribute('src')")

    def reload(self):
        self.page.navigate(self.harness.origin + "/?lang=ja")

    def test_opens_again_without_a_network(self):
        printer = self.ready()
        self.wait_kept(release_of(PAGE))
        self.server.offline = True
        self.reload()
        self.wait_state("update-available")
        self.assertShows("update-available", texts.READY, progress=0, start_enabled=True)
        self.assertOnlyChecked(printer)

    def test_can_be_installed_as_an_app(self):
        self.open("en")
        self.wait_state("no-device")
        self.page.evaluate("navigator.serviceWorker.ready")
        manifest = self.page.call("Page.getAppManifest")
        self.assertEqual(manifest.get("errors"), [])
        self.assertTrue(manifest["url"].startswith(self.harness.origin + "/v/"))
        self.assertEqual(self.page.call("Page.getInstallabilityErrors")["installabilityErrors"], [])

    def test_a_new_release_replaces_the_kept_files_whole(self):
        self.open()
        self.wait_state("no-device")
        first = release_of(PAGE)
        self.wait_kept(first)

        # A host that has only part of the next release: nothing of it is kept.
        partial = self.new_release("partial")
        second = release_of(partial)
        self.assertNotEqual(second, first)
        os.remove(os.path.join(partial, "v", second, "lmx_updater.wasm"))
        self.server.folder = partial
        self.reload()
        self.page.evaluate("navigator.serviceWorker.getRegistration().then(r => r.update()).catch(() => {})")
        self.server.offline = True
        self.reload()
        self.wait_state("no-device")
        self.assertEqual(self.kept_releases(), ["lmx-page-" + first])
        self.assertEqual(self.shown_release(), "v/%s/main.js" % first)

        # The whole next release: kept in place of the first.
        self.server.offline = False
        whole = self.new_release("whole")
        third = release_of(whole)
        self.server.folder = whole
        self.reload()
        self.wait_state("no-device")
        self.assertEqual(self.shown_release(), "v/%s/main.js" % third)
        self.wait_kept(third)
        self.server.offline = True
        self.reload()
        self.wait_state("no-device")
        self.assertEqual(self.shown_release(), "v/%s/main.js" % third)
        self.assertShows("no-device", texts.NO_DEVICE)


if __name__ == "__main__":
    unittest.main()
