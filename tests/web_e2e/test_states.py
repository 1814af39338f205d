"""Every state of the page with the dialog's exact Japanese text, the bar and
the start button; English spot checks; the language taken from the address
or, without one, from the browser."""
import unittest

from web_case import MODEL_A, MODEL_B, WebCase, texts


class JapaneseStates(WebCase):
    def test_no_printer(self):
        self.open("ja")
        self.wait_state("no-device")
        self.assertShows("no-device", texts.NO_DEVICE, progress=0)
        self.assertEqual(self.shown()["description"], texts.DESCRIPTION)
        self.assertEqual(self.page.evaluate("document.getElementById('start').textContent"), "アップデート開始")
        # The texts' own line breaks and blank lines must show.
        self.assertIn(self.page.evaluate("getComputedStyle(document.getElementById('message')).whiteSpace"),
                      ("pre", "pre-wrap", "pre-line", "break-spaces"))

    def test_each_step_of_an_update(self):
        # Silent at first, so the check is seen under way.
        printer = self.add_printer(model=MODEL_A, version=0x2400, hang_after=0, leaves_after_update=False)
        self.open("ja")
        self.wait_state("checking")
        self.assertShows("checking", texts.CHECKING, progress=0)
        self.assertEqual(self.shown()["description"], texts.DESCRIPTION)

        printer.resume()
        self.wait_state("update-available")
        self.assertShows("update-available", texts.READY, progress=0, start_enabled=True)

        # The update's own information request and the begin packet are
        # answered; the first data packet is not, which holds the update.
        printer.hang_after = len(printer.packets) + 2
        self.page.click("#start")
        self.wait_state("updating")
        self.wait_until("the first data packet", lambda: len(printer.packets) == printer.hang_after + 1)
        self.assertShows("updating", texts.UPDATING, progress=10)

        # Sent in full; the printer has not left yet, and the dialog keeps the
        # updating text meanwhile.
        printer.resume()
        self.wait_state("wait-disconnect")
        self.assertShows("wait-disconnect", texts.UPDATING, progress=60)

        self.bus.unplug(printer)
        self.wait_state("completed")
        self.assertShows("completed", texts.COMPLETED, progress=100)

    def test_up_to_date_printers_get_no_packet(self):
        for model, version in [(MODEL_A, 0x2510), (MODEL_B, 0x18D1), (MODEL_B, 0xFFFF), (0x0182, 0x0001)]:
            with self.subTest(model=hex(model), version=hex(version)):
                self.bus.clear()
                printer = self.add_printer(model=model, version=version)
                self.open("ja")
                self.wait_state("up-to-date")
                self.assertShows("up-to-date", texts.UP_TO_DATE)
                self.assertOnlyChecked(printer)


class Languages(WebCase):
    def test_english_spot_checks(self):
        self.open("en")
        self.wait_state("no-device")
        english = self.shown()
        self.assertNoJapanese()
        self.assertIn("LMX-A20", english["message"])
        self.assertIn("LMX-A20", english["description"])
        self.assertEqual(self.page.evaluate("document.documentElement.lang"), "en")

        self.add_printer(model=MODEL_A, version=0x2400)
        self.wait_state("update-available")
        self.assertNoJapanese()
        self.assertTrue(self.shown()["start_enabled"])
        self.assertIn("10 seconds", self.shown()["message"])

    def test_browser_language_decides_without_lang(self):
        self.open(None)
        self.wait_state("no-device")
        self.assertNoJapanese()  # this browser's language is English

        agent = self.page.evaluate("navigator.userAgent")
        self.page.call("Emulation.setUserAgentOverride", userAgent=agent, acceptLanguage="ja-JP,ja")
        self.open(None)
        self.wait_state("no-device")
        self.assertEqual(self.page.evaluate("navigator.language"), "ja-JP")
        self.assertShows("no-device", texts.NO_DEVICE, progress=0)

        self.open("en")  # the address wins over the browser
        self.wait_state("no-device")
        self.assertNoJapanese()


if __name__ == "__main__":
    unittest.main()
