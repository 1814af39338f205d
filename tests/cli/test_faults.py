"""Updates that go wrong: the printer leaves the bus at each step, stops
answering, or the user presses Ctrl-C once or twice."""
import time
import unittest

from cli_case import (EXIT_FAILED, EXIT_OK, INFO_REQUEST, MODEL_A, CliCase, packet_ends, update_packets)

VERSION = 0x2400
STREAM = INFO_REQUEST * 2 + update_packets(MODEL_A, VERSION)
ENDS = packet_ends(STREAM)
QUERY_FAILED = "could not read the printer's model and firmware version"
INTERRUPT_WARNING = ("Warning: interrupting the update can leave the printer unable to start.\n"
                     "The update goes on. Press Ctrl-C again to abort it anyway.\n")

# Packets since the printer was plugged in: 1 the check's information
# request, 2 the update's, 3 the begin packet, 4 to 7 the data packets.
# The printer leaves right after packet N arrives, without answering it.
# N, what failed, the last progress shown
UNPLUG_CASES = [
    (1, QUERY_FAILED, None),
    (2, "the update failed", "0%"),
    (3, "the update failed", "0%"),
    (4, "the update failed", "0%"),
    (5, "the update failed", "33%"),
    (6, "the update failed", "66%"),
    (7, "the update failed", "100%"),
]


class Unplugged(CliCase):
    def test_unplug_at_each_step(self):
        for packet, what, last_progress in UNPLUG_CASES:
            with self.subTest(unplug_after=packet):
                self.bus.clear()
                printer = self.bus.add_printer(model=MODEL_A, version=VERSION, unplug_after=packet)
                run = self.run_program("update")
                self.assertFailureLine(run, EXIT_FAILED, "lmx-update: " + what + ": ", "LIBUSB_ERROR_NO_DEVICE")
                self.assertIn("Check the printer's power and the USB cable", run.err)
                progress = [line for line in run.out.splitlines() if line.startswith("Progress:")]
                self.assertEqual(progress[-1:], ["Progress: " + last_progress] if last_progress else [])
                self.assertNotIn("finished", run.out)
                # Everything up to the packet that was cut off, then nothing:
                # no retry, no second attempt.
                self.assertEqual(len(printer.received), ENDS[packet - 1])
                self.assertTrue(bytes(printer.received) == STREAM[:ENDS[packet - 1]])


class SilentPrinter(CliCase):
    def start_hanging_update(self):
        """An update whose printer answers the check, the update's query,
        the begin packet and the first data packet, then nothing."""
        printer = self.bus.add_printer(model=MODEL_A, version=VERSION, hang_after=4)
        process = self.start_program("update")
        self.wait_until("the reply to the second data packet to be awaited",
                        lambda: len(printer.packets) == 5 and printer.in_waiting.is_set())
        return printer, process

    def test_silent_then_unplugged(self):
        printer, process = self.start_hanging_update()
        self.bus.unplug(printer)
        run = self.finish(process)
        self.assertFailureLine(run, EXIT_FAILED, "the update failed: reading the printer's reply: "
                               "LIBUSB_ERROR_NO_DEVICE")
        self.assertTrue(run.out.endswith("Progress: 33%\n"), run)
        self.assertTrue(bytes(printer.received) == STREAM[:ENDS[4]])

    def interrupt_once(self, process):
        self.interrupt(process)
        self.wait_until("the warning", lambda: INTERRUPT_WARNING in self.errors_so_far(process))

    def test_first_ctrl_c_only_warns(self):
        printer, process = self.start_hanging_update()
        self.interrupt_once(process)
        time.sleep(0.2)
        self.assertIsNone(process.poll(), "one Ctrl-C ended the update")
        printer.resume()
        run = self.finish(process)
        self.assertEqual(run.code, EXIT_OK, run)
        self.assertEqual(run.err, "\n" + INTERRUPT_WARNING)
        self.assertIn("The firmware update has finished.", run.out)
        self.assertTrue(bytes(printer.received) == STREAM)

    def test_second_ctrl_c_aborts(self):
        printer, process = self.start_hanging_update()
        self.interrupt_once(process)
        self.interrupt(process)
        run = self.finish(process)
        self.assertTrue(run.err.startswith("\n" + INTERRUPT_WARNING), run)
        self.assertFailureLine(run, EXIT_FAILED, "the update failed, aborted by a second Ctrl-C: "
                               "reading the printer's reply: LIBUSB_ERROR_INTERRUPTED")
        self.assertNotIn("finished", run.out)
        # Nothing more after the packet whose reply was given up.
        self.assertTrue(bytes(printer.received) == STREAM[:ENDS[4]])


if __name__ == "__main__":
    unittest.main()
