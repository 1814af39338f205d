"""A printer unplugged in the middle of the image, and two printers at once."""
import unittest

from web_case import MODEL_A, WebCase, texts


class UnpluggedDuringUpdate(WebCase):
    def test_unplug_at_a_data_packet(self):
        # Which data packet arrives unanswered as the printer leaves, and
        # where the bar stands then.
        for packet, bar in [(1, 10), (3, 43), (4, 60)]:
            with self.subTest(data_packet=packet):
                self.bus.clear()
                printer = self.ready()
                checked = len(printer.packets)
                printer.unplug_after = checked + 2 + packet  # the information, the begin packet, the data
                self.page.click("#start")
                self.wait_state("failed")
                self.assertShows("failed", texts.FAILED, progress=bar)
                self.bus.wait_departures()
                self.assertEqual(len(printer.packets), checked + 2 + packet, "written after the failure")
                self.assertEqual(printer.events[-1], "unplug")
                self.assertFalse(self.page.evaluate("'guard' in document.body.dataset"), "still guarding the page")

                # The next printer to arrive is checked again, and only checked.
                again = self.bus.add_printer(model=MODEL_A, version=0x2400)
                self.wait_state("update-available")
                self.assertOnlyChecked(again)
                self.assertEqual(self.seen("state")[-4:], ["updating", "failed", "checking", "update-available"])


class TwoPrinters(WebCase):
    def assertRefused(self, *printers):
        shown = self.shown()
        self.assertFalse(shown["start_enabled"])
        self.assertIn("2台以上のプリンター", shown["message"])
        self.assertTrue(self.page.evaluate("!document.getElementById('connect').disabled"), "no way to choose one")
        for printer in printers:
            self.assertEqual(bytes(printer.received), b"", "written to one of two printers")

    def test_two_attached_at_load(self):
        first = self.bus.add_printer(model=MODEL_A, version=0x2400)
        second = self.bus.add_printer(model=MODEL_A, version=0x2400)
        self.open("ja")
        self.wait_until("the page to settle", lambda: self.shown()["state"] not in ("checking", None)
                        and self.shown()["message"])
        self.assertRefused(first, second)

    def test_second_arriving_beside_a_checked_one(self):
        first = self.ready()
        written = bytes(first.received)
        second = self.bus.add_printer(model=MODEL_A, version=0x2400)
        self.wait_until("the refusal", lambda: "2台以上のプリンター" in (self.shown()["message"] or ""))
        self.assertFalse(self.shown()["start_enabled"])
        self.assertEqual(bytes(first.received), written)
        self.assertEqual(bytes(second.received), b"")


if __name__ == "__main__":
    unittest.main()
