"""A granted printer that is attached but cannot be taken (its device node
may not be opened, another program holds it), a browser that may not let the
page use USB (a managed policy, a host's Permissions-Policy), and a module
that did not load: each says why in its own sentence, and nothing is
written."""
import unittest

import exit_cleanup
from page_server import PageServer
from web_case import MODEL_A, PAGE, WebCase, page_text


class RefusalCase(WebCase):
    def text(self, lang, key):
        """One of the page's texts, as the open page has them."""
        return page_text(lang, key)

    def wait_message(self, lang, key):
        expected = self.text(lang, key)
        self.wait_until(key, lambda: self.shown()["message"] == expected)
        return expected


class PrinterNotTaken(RefusalCase):
    def test_each_refusal_has_its_sentence(self):
        # what the printer does, the page's sentence
        for fields, key in [(dict(openable=False), "open-refused-linux"), (dict(busy=True), "printer-busy")]:
            for lang in ("ja", "en"):
                with self.subTest(printer=fields, lang=lang):
                    self.page.navigate("about:blank")
                    self.bus.clear()
                    printer = self.add_printer(model=MODEL_A, version=0x2400, **fields)
                    self.open(lang)
                    self.assertShows("no-device", self.wait_message(lang, key), progress=0)
                    self.assertEqual(bytes(printer.received), b"", "written to a printer it could not take")


class UsbNotAllowed(RefusalCase):
    def test_managed_policy_blocks_usb(self):
        # The browser refuses the chooser at once, with the error of a
        # chooser closed by hand.
        self.add_printer(model=MODEL_A, version=0x2400)
        self.open("en", origin=self.harness.blocked_origin)
        self.wait_state("no-device")
        self.assertShows("no-device", self.text("en", "no-device"), progress=0)
        self.page.click("#connect")
        self.assertShows("no-device", self.wait_message("en", "usb-blocked"))

    def test_permissions_policy_without_usb(self):
        printer = self.add_printer(model=MODEL_A, version=0x2400)
        host = PageServer(PAGE, headers=[("Permissions-Policy", "usb=()")])
        exit_cleanup.on_exit(host.close)
        self.addCleanup(host.close)
        self.page.navigate(host.origin + "/?lang=en")
        self.assertShows("no-device", self.wait_message("en", "usb-blocked"))
        self.assertEqual(bytes(printer.received), b"")


class ModuleNotLoaded(RefusalCase):
    def test_missing_module_files(self):
        for missing in ("lmx_updater.js", "lmx_updater.wasm"):
            with self.subTest(missing=missing):
                printer = self.add_printer(model=MODEL_A, version=0x2400)
                host = PageServer(PAGE, missing=[missing])
                exit_cleanup.on_exit(host.close)
                self.addCleanup(host.close)
                self.page.navigate(host.origin + "/?lang=en")
                self.wait_message("en", "module-failed")
                self.assertEqual(self.shown()["state"], "unsupported")
                self.assertEqual(bytes(printer.received), b"")
                self.bus.clear()


if __name__ == "__main__":
    unittest.main()
