"""A printer unplugged in the middle of the image, and two printers at once."""
import unittest

from web_case import MODEL_A, WebCase, texts


class UnpluggedDuringUpdate(WebCase):
    def test_unplug_at_a_data_packet(self):
        # Which data packet arrives unanswered as the printer leaves, or is
        # being written as it leaves, and where the bar stands then. Only a
        # printer that took the last data packet whole may have restarted.
        for packet, bar, how in [(1, 10, "unplug_after"), (3, 43, "unplug_after"), (4, 60, "unplug_during")]:
            with self.subTest(data_packet=packet, how=how):
                self.bus.clear()
                printer = self.ready()
                checked = len(printer.packets)
                setattr(printer, how, checked + 2 + packet)  # the information, the begin packet, the data
                self.page.click("#start")
                self.wait_state("failed")
                self.assertShows("failed", texts.FAILED, progress=bar)
                self.bus.wait_departures()
                self.assertEqual(len(printer.packets), checked + 2 + packet, "written after the failure")
                self.assertEqual(printer.events[-1], "unplug")
                self.assertFalse(self.page.evaluate("'guard' in document.body.dataset"), "still guarding the page")

                # The next printer to arrive is checked again, and only checked.
                again = self.add_printer(model=MODEL_A, version=0x2400)
                self.wait_state("update-available")
                self.assertOnlyChecked(again)
                self.assertEqual(self.seen("state")[-4:], ["updating", "failed", "checking", "update-available"])


class TwoPrinters(WebCase):
    # The page's own text; the dialog's no-printer text only warns.
    SEVERAL = "2台以上のプリンターが接続されています。"

    def wait_refusal(self):
        self.wait_until("the refusal", lambda: (self.shown()["message"] or "").startswith(self.SEVERAL))
        shown = self.shown()
        self.assertEqual(shown["state"], "no-device")
        self.assertFalse(shown["start_enabled"])
        self.assertTrue(self.page.evaluate("!document.getElementById('connect').disabled"), "no way to choose one")

    def test_two_attached_at_load(self):
        first = self.add_printer(model=MODEL_A, version=0x2400)
        second = self.add_printer(model=MODEL_A, version=0x2400)
        self.open("ja")
        self.wait_refusal()
        # With one of them gone the other is checked: by then the page has
        # long decided about the two.
        self.bus.unplug(first)
        self.wait_state("update-available")
        self.assertEqual(bytes(first.received), b"", "written to one of two printers")
        self.assertOnlyChecked(second)

    def test_second_arriving_beside_a_checked_one(self):
        first = self.ready()
        written = bytes(first.received)
        second = self.add_printer(model=MODEL_A, version=0x2400)
        self.wait_refusal()
        self.bus.unplug(second)
        self.wait_state("update-available")
        self.assertEqual(bytes(second.received), b"", "written to the second printer")
        self.assertOnlyChecked(first)
        self.assertGreater(len(first.received), len(written))  # checked again, once alone


if __name__ == "__main__":
    unittest.main()
