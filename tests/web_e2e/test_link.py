"""The link against printers as real ones behave: an information reply
packed into one packet, a reply that comes late, one that never comes, and
an endpoint that stalls."""
import time
import unittest

from web_case import INFO_REQUEST, MODEL_A, WebCase, page_text, texts, update_packets


class PackedReply(WebCase):
    def test_update_with_the_reply_in_one_packet(self):
        # A read shorter than the packet would overflow on this bus.
        printer = self.add_printer(behaviour="info-packed", model=MODEL_A, version=0x2400)
        self.open("ja")
        self.wait_state("update-available")
        self.page.click("#start")
        self.wait_state("completed")
        self.assertTrue(bytes(printer.received) == INFO_REQUEST * 2 + update_packets(MODEL_A, 0x2400),
                        "the bytes sent differ from the update's")


class CheckTimeLimit(WebCase):
    def test_late_reply_is_still_answered(self):
        self.add_printer(behaviour="late-reply", model=MODEL_A, version=0x2400)
        self.open("ja")
        self.wait_state("update-available")

    def test_check_without_answer_ends_and_the_next_arrival_is_checked(self):
        silent = self.add_printer(model=MODEL_A, version=0x2400, hang_after=0)
        self.open("en")
        self.wait_state("checking")
        started = time.monotonic()
        self.wait_state("no-device")
        waited = time.monotonic() - started
        expected = page_text("en", "check-timed-out")
        self.assertShows("no-device", expected, progress=0)
        self.assertGreater(waited, 2.0, "the check gave up before a late reply could come")
        self.assertOnlyChecked(silent)

        self.bus.unplug(silent)
        again = self.add_printer(model=MODEL_A, version=0x2400)
        self.wait_state("update-available")
        self.assertOnlyChecked(again)


class StalledEndpoint(WebCase):
    def test_stall_is_cleared_before_the_printer_is_used_again(self):
        # The reply to the first information request stalls; the endpoint
        # stays halted until the host clears it.
        printer = self.add_printer(model=MODEL_A, version=0x2400, halt_after=1)
        self.open("ja")
        self.wait_until("the stalled check", lambda: self.seen("state")[-2:] == ["checking", "no-device"])
        self.assertShows("no-device", texts.NO_DEVICE, progress=0)
        self.assertIn("clear-halt 0x81", printer.events)

        # A second printer comes and goes: the first is checked again.
        other = self.add_printer(model=MODEL_A, version=0x2400)
        self.wait_until("the refusal of two", lambda: self.shown()["message"] != texts.NO_DEVICE.replace("\r\n", "\n"))
        self.bus.unplug(other)
        self.wait_state("update-available")
        self.assertEqual(bytes(other.received), b"")


if __name__ == "__main__":
    unittest.main()
