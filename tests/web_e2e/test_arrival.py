"""Printers that arrive after the page has opened: checked as one found at
load, and again after an update when they come back."""
import unittest

from web_case import MODEL_A, MODEL_B, WebCase, texts


class Arrival(WebCase):
    def test_printer_arriving_later_is_checked(self):
        self.open("ja")
        self.wait_state("no-device")
        printer = self.add_printer(model=MODEL_B, version=0x0001)
        self.wait_state("update-available")
        self.assertShows("update-available", texts.READY, progress=0, start_enabled=True)
        self.assertOnlyChecked(printer)

    def test_printer_back_after_its_update_is_checked_again(self):
        printer = self.ready(model=MODEL_A, version=0x2400)
        self.page.click("#start")
        self.wait_state("completed")
        # Restarted with the new firmware.
        back = self.add_printer(model=MODEL_A, version=0x2510)
        self.wait_state("up-to-date")
        self.assertShows("up-to-date", texts.UP_TO_DATE)
        self.assertOnlyChecked(back)
        self.assertEqual(printer.events[-1], "unplug")

    def test_printer_leaving_before_the_click(self):
        printer = self.ready()
        self.bus.unplug(printer)
        self.wait_state("no-device")
        self.assertShows("no-device", texts.NO_DEVICE, progress=0)
        self.assertOnlyChecked(printer)


if __name__ == "__main__":
    unittest.main()
