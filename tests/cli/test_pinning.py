"""Every update writes to the printer it checked, and to no other: printers
that arrive during the check, the transfer or the wait, a printer swapped at
the checked one's port, and how soon a printer leaves the bus after the
image, from the behaviour table."""
import json
import unittest

from cli_case import (EXIT_FAILED, EXIT_OK, INFO_REQUEST, MODEL_A, MODEL_B, CliCase, update_packets)
from usb_printer import FIRMWARE_SIZE

VERSION = 0x2400
STREAM = INFO_REQUEST * 2 + update_packets(MODEL_A, VERSION)
HOLD = ("sleep:shutdown:handle-lid-switch", "lmx-update", "Updating the printer's firmware.", "block")
COMPLETED = "The firmware update has finished.\n"


class PinnedCase(CliCase):
    def assertUpdatedAlone(self, run, printer):
        self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
        self.assertIn(COMPLETED, run.out)
        self.assertTrue(bytes(printer.received) == STREAM, "the checked printer did not get the update")
        # The lock was let go once the printer had left, not before.
        self.assertEqual(printer.events[-1], "unplug")
        self.assertEqual(self.system_bus.inhibitors(), [])
        self.assertEqual(self.system_bus.inhibit_calls(), 1)


class OnePrinter(PinnedCase):
    def test_each_restart_delay(self):
        for behaviour in ["restart-at-once", "restart-50ms", "restart-500ms", "restart-10s"]:
            with self.subTest(behaviour=behaviour):
                self.bus.clear()
                self.system_bus.forget_calls()
                printer = self.bus.add_printer(behaviour=behaviour, model=MODEL_A, version=VERSION)
                self.assertUpdatedAlone(self.run_program("update"), printer)

    def test_a_printer_arriving_meanwhile_gets_nothing_and_does_not_hold_up_the_end(self):
        for behaviour in ["second-during-check", "second-during-transfer"]:
            with self.subTest(behaviour=behaviour):
                self.bus.clear()
                self.system_bus.forget_calls()
                printer = self.bus.add_printer(behaviour=behaviour, model=MODEL_A, version=VERSION)
                run = self.run_program("update")
                self.assertIsNotNone(printer.arrived)
                self.assertUpdatedAlone(run, printer)
                self.assertEqual(bytes(printer.arrived.received), b"")

    def test_a_printer_arriving_while_the_first_is_awaited(self):
        printer = self.bus.add_printer(behaviour="second-during-wait", model=MODEL_A, version=VERSION,
                                       leaves_after_update=False)
        process = self.start_program("update")
        self.wait_until("the other printer", lambda: printer.arrived is not None)
        self.assertIsNone(process.poll())
        self.assertEqual(self.system_bus.inhibitors(), [HOLD])
        self.bus.unplug(printer)
        self.assertUpdatedAlone(self.finish(process), printer)
        self.assertEqual(bytes(printer.arrived.received), b"")


# overrides of the swapped-after-check row: with serial numbers the open
# tells the printers apart; without, the update's own question does.
SWAPS = [
    ("serial numbers", {}),
    ("no serial numbers", {"serial": None,
                           "arrival": {"when": "check", "kind": "swap", "printer": {"version": 1, "serial": None}}}),
]


class Swapped(PinnedCase):
    def test_a_printer_swapped_after_its_check_is_refused(self):
        for name, overrides in SWAPS:
            with self.subTest(swap=name):
                self.bus.clear()
                self.system_bus.forget_calls()
                printer = self.bus.add_printer(behaviour="swapped-after-check", model=MODEL_A, version=VERSION,
                                               **overrides)
                run = self.run_program("update")
                self.assertFailureLine(run, EXIT_FAILED, "lmx-update: the printer at %s has changed" % printer.port)
                self.assertNotIn(COMPLETED, run.out)
                self.assertEqual(bytes(printer.received), INFO_REQUEST)
                # The one in its place was never checked: at most asked.
                self.assertIn(bytes(printer.arrived.received), (b"", INFO_REQUEST))
                self.assertEqual(self.system_bus.inhibitors(), [])

    def test_update_all_reports_the_printer_swapped_in_with_its_own_serial(self):
        first = self.bus.add_printer(model=MODEL_A, version=VERSION, port="1-1", serial="LMX0001",
                                     hang_after=4)
        second = self.bus.add_printer(model=MODEL_B, version=0x18D0, port="1-2", serial="LMX0002")
        process = self.start_program("update", "--all", "--json")
        self.wait_until("the first printer's transfer", lambda: len(first.packets) == 5 and first.in_waiting.is_set())
        self.bus.arrive(second, {"kind": "swap", "printer": {"model": MODEL_A, "version": 1, "serial": "LMX0009"}})
        first.resume()
        run = self.finish(process)
        self.assertEqual(run.code, EXIT_OK, run)
        document = json.loads(run.out)
        self.assertEqual([(entry["path"], entry["serial"], entry["firmware_version"], entry["result"])
                          for entry in document["printers"]],
                         [("1-1", "LMX0001", VERSION, "updated"), ("1-2", "LMX0009", 1, "updated")])
        self.assertIn("USB port 1-2, serial number LMX0009:\n", run.err)
        self.assertEqual(bytes(second.received), b"")
        self.assertTrue(bytes(second.arrived.received) == INFO_REQUEST * 2 + update_packets(MODEL_A, 1))


if __name__ == "__main__":
    unittest.main()
