"""Where the page cannot reach a printer it says so in one sentence, names
the browsers that work and the other two ways to update, and touches
nothing. Two ways there: a page that is not a secure context (plain HTTP
from a host other than the machine itself, here an invented name for the
loopback address), and a browser without WebUSB (navigator.usb removed
before the page's scripts run)."""
import unittest

from web_case import MODEL_A, WebCase

WITHOUT_WEBUSB = "delete Navigator.prototype.usb;"


class Unsupported(WebCase):
    def assertExplains(self):
        self.wait_state("unsupported")
        shown = self.shown()
        for name in ("Chrome", "Edge", "LMXFirmwareUpdater.exe", "lmx-update"):
            self.assertIn(name, shown["message"])
        self.assertFalse(shown["start_enabled"])
        self.assertTrue(self.page.evaluate("document.getElementById('connect').disabled"))

    def test_page_not_in_a_secure_context(self):
        printer = self.add_printer(model=MODEL_A, version=0x2400)
        for lang in ("ja", "en"):
            with self.subTest(lang=lang):
                self.open(lang, origin=self.harness.insecure_origin)
                self.assertFalse(self.page.evaluate("window.isSecureContext"))
                self.assertExplains()
        self.assertNoJapanese()
        self.assertEqual(printer.events, [])

    def test_browser_without_webusb(self):
        printer = self.add_printer(model=MODEL_A, version=0x2400)
        self.page.add_init_script(WITHOUT_WEBUSB)
        self.open("ja")
        self.assertTrue(self.page.evaluate("window.isSecureContext && !('usb' in navigator)"))
        self.assertExplains()
        self.assertEqual(printer.events, [])


if __name__ == "__main__":
    unittest.main()
