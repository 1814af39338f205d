"""A printer that restarts with its new firmware the moment the browser has
its reply to the last data packet, or 50 ms later: Chromium then tells the
page of the departure and hands over that read's end in either order, and
may cancel the read although the reply had come. Every such update is
completed, in several runs each; a printer that leaves before the last data
packet was written still fails."""
import unittest

from web_case import INFO_REQUEST, MODEL_A, WebCase, texts, update_packets

RUNS = 5


class PromptRestart(WebCase):
    def test_restart_after_the_last_reply_completes(self):
        for behaviour in ("restart-at-once", "restart-50ms"):
            for run in range(RUNS):
                with self.subTest(behaviour=behaviour, run=run):
                    self.page.navigate("about:blank")
                    self.bus.clear()
                    printer = self.bus.add_printer(behaviour=behaviour, model=MODEL_A, version=0x2400)
                    self.open("ja")
                    self.wait_state("update-available")
                    self.page.click("#start")
                    self.wait_state("completed")
                    self.assertShows("completed", texts.COMPLETED, progress=100)
                    self.assertEqual(self.seen("state")[-3:], ["updating", "wait-disconnect", "completed"])
                    self.assertTrue(bytes(printer.received) == INFO_REQUEST * 2 + update_packets(MODEL_A, 0x2400),
                                    "the bytes sent differ from the update's")
                    self.assertEqual(printer.events[-1], "unplug")

    def test_leaving_before_the_last_data_packet_fails(self):
        printer = self.bus.add_printer(behaviour="restart-at-once", model=MODEL_A, version=0x2400)
        self.open("ja")
        self.wait_state("update-available")
        # Gone as the third of four data packets arrives, unanswered.
        printer.unplug_after = len(printer.packets) + 2 + 3
        self.page.click("#start")
        self.wait_state("failed")
        self.assertShows("failed", texts.FAILED, progress=43)


if __name__ == "__main__":
    unittest.main()
