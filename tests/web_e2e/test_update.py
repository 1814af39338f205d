"""A whole update from the page: the image byte for byte for each model, one
transfer per packet, the bar's positions, and the guard against leaving the
page while the firmware is written and until the printer has left."""
import unittest

from web_case import INFO_REQUEST, MODEL_A, MODEL_B, WebCase, update_packets

CHUNK = 0xFFFF


class WholeUpdate(WebCase):
    def test_each_model_gets_its_image(self):
        for model, version in [(MODEL_A, 0x2400), (MODEL_B, 0x0001)]:
            with self.subTest(model=hex(model)):
                # The last model's page must not see this printer arrive.
                self.page.navigate("about:blank")
                self.bus.clear()
                printer = self.ready(model=model, version=version)
                self.page.click("#start")
                self.wait_state("completed")
                # The check asked once, the update once more, then the image.
                expected = INFO_REQUEST * 2 + update_packets(model, version)
                self.assertEqual(len(printer.received), len(expected))
                self.assertTrue(bytes(printer.received) == expected, "the bytes sent differ from the update's")
                self.assertEqual(printer.writes, [5, 5, 17, 5 + CHUNK, 5 + CHUNK, 5 + CHUNK, 8])
                self.assertEqual(self.progress_seen(), [10, 26, 43, 60, 100])
                self.assertEqual(self.seen("state")[-4:], ["update-available", "updating", "wait-disconnect", "completed"])
                # It left the bus on its own, after its last reply.
                self.assertEqual(printer.events[-1], "unplug")

    def test_start_pressed_twice_starts_one_update(self):
        printer = self.ready()
        self.page.evaluate("(() => { const start = document.getElementById('start'); start.click(); start.click(); })()")
        self.wait_state("completed")
        self.assertEqual(bytes(printer.received), INFO_REQUEST * 2 + update_packets(MODEL_A, 0x2400))


class LeavingGuarded(WebCase):
    def asks_before_leaving(self):
        """Whether reloading the page asks first; the answer is to stay."""
        self.page.evaluate("setTimeout(() => location.reload(), 0), true")
        try:
            dialog = self.page.wait_event("Page.javascriptDialogOpening", limit=3)
        except RuntimeError:
            return False
        self.assertEqual(dialog["type"], "beforeunload")
        self.page.call("Page.handleJavaScriptDialog", accept=False)
        return True

    def test_while_writing_and_until_the_printer_left(self):
        printer = self.ready(leaves_after_update=False)
        # Held after the first data packet's reply (info, begin, data 1).
        printer.hang_after = len(printer.packets) + 3
        self.page.click("#start")
        self.wait_until("the second data packet", lambda: len(printer.packets) == printer.hang_after + 1)
        self.assertEqual(self.shown()["progress"], 26)
        self.assertTrue(self.asks_before_leaving(), "no warning while the firmware is written")
        self.assertEqual(self.shown()["state"], "updating")
        self.assertEqual(self.seen("wake-lock"), ["requested", "held"])

        printer.resume()
        self.wait_state("wait-disconnect")
        self.assertTrue(self.asks_before_leaving(), "no warning before the printer left")
        self.assertEqual(self.seen("wake-lock"), ["requested", "held"])

        self.bus.unplug(printer)
        self.wait_state("completed")
        self.assertEqual(self.seen("wake-lock"), ["requested", "held", "released"])
        self.assertEqual(bytes(printer.received), INFO_REQUEST * 2 + update_packets(MODEL_A, 0x2400))
        # Leaving is free again: the reload goes through without a question.
        self.assertFalse(self.asks_before_leaving())
        self.page.wait_event("Page.loadEventFired")
        self.wait_state("no-device")


if __name__ == "__main__":
    unittest.main()
