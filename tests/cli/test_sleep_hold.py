"""Sleep, shutdown and the lid switch held off through logind while the
firmware is written and until the printer has left the bus; released on
every way out; and an update that goes on where nothing can hold them off.
logind is python3-dbusmock's on a system bus of the tests' own: it lists the
locks whose holders still keep their end open."""
import time
import unittest

from cli_case import EXIT_FAILED, EXIT_OK, EXIT_UPDATE_NEEDED, MODEL_A, MODEL_B, CliCase
from usb_printer import FIRMWARE_SIZE

HOLD = ("sleep:shutdown:handle-lid-switch", "lmx-update", "Updating the printer's firmware.", "block")
UNHELD = "lmx-update: could not hold off sleep and shutdown during the update ("
INTERRUPT_WARNING = "Warning: interrupting the update can leave the printer unable to start.\n"
# Packets 1 and 2 are the information requests, 3 the begin packet, 4 the
# first data packet: hanging after it leaves a transfer half done.
HANG_IN_TRANSFER = 4


class HoldCase(CliCase):
    def hang_in_transfer(self, printer):
        self.wait_until("the transfer to wait for its reply",
                        lambda: len(printer.packets) == HANG_IN_TRANSFER + 1 and printer.in_waiting.is_set())

    def assertHeldOnce(self):
        self.assertEqual(self.system_bus.inhibitors(), [HOLD])


class Held(HoldCase):
    def test_from_the_transfer_until_the_printer_has_left(self):
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, hang_after=HANG_IN_TRANSFER,
                                       leaves_after_update=False)
        process = self.start_program("update")
        self.hang_in_transfer(printer)
        self.assertHeldOnce()
        printer.resume()
        # The image is written; the printer stays on the bus a while.
        self.wait_until("the whole image", lambda: printer.image_bytes >= FIRMWARE_SIZE)
        time.sleep(0.3)
        self.assertIsNone(process.poll())
        self.assertHeldOnce()
        self.bus.unplug(printer)
        run = self.finish(process)
        self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
        self.assertEqual(self.system_bus.inhibitors(), [])
        self.assertEqual(self.system_bus.inhibit_calls(), 1)

    def test_not_taken_when_nothing_is_written(self):
        self.bus.add_printer(model=MODEL_A, version=0x2400, port="1-1")
        self.bus.add_printer(model=MODEL_B, version=0x18D1, port="1-2")
        for args, code in [(("check", "--device", "1-1"), EXIT_UPDATE_NEEDED), (("list",), EXIT_OK),
                           (("update", "--device", "1-2"), EXIT_OK)]:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual((run.code, run.err), (code, ""), run)
        self.assertEqual(self.system_bus.inhibit_calls(), 0)


class Released(HoldCase):
    """update --all takes the lock for each printer in turn: one lock at a
    time, taken anew for the next printer, shows that the previous one was
    let go however its update ended."""

    def test_after_each_way_an_update_ends(self):
        for ending, faults in [("success", {}), ("failure mid-transfer", {"unplug_after": 5}),
                               ("printer gone before the transfer", {"unplug_after": 2})]:
            with self.subTest(ending=ending):
                self.bus.clear()
                self.system_bus.forget_calls()
                self.bus.add_printer(model=MODEL_A, version=0x2400, port="1-1", **faults)
                second = self.bus.add_printer(model=MODEL_A, version=0x2400, port="1-2",
                                              hang_after=HANG_IN_TRANSFER)
                process = self.start_program("update", "--all")
                self.hang_in_transfer(second)
                self.assertHeldOnce()
                self.assertEqual(self.system_bus.inhibit_calls(), 2)
                second.resume()
                run = self.finish(process)
                self.assertEqual(run.code, EXIT_OK if not faults else EXIT_FAILED, run)
                self.assertEqual(self.system_bus.inhibitors(), [])

    def test_first_ctrl_c_keeps_it_and_the_second_lets_it_go(self):
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, hang_after=HANG_IN_TRANSFER)
        process = self.start_program("update")
        self.hang_in_transfer(printer)
        self.interrupt(process)
        self.wait_until("the warning", lambda: INTERRUPT_WARNING in self.errors_so_far(process))
        self.assertHeldOnce()
        self.interrupt(process)
        run = self.finish(process)
        self.assertEqual(run.code, EXIT_FAILED, run)
        self.assertEqual(self.system_bus.inhibitors(), [])

    def test_second_ctrl_c_during_all_stops_the_rest(self):
        first = self.bus.add_printer(model=MODEL_A, version=0x2400, port="1-1", hang_after=HANG_IN_TRANSFER)
        second = self.bus.add_printer(model=MODEL_A, version=0x2400, port="1-2")
        process = self.start_program("update", "--all")
        self.hang_in_transfer(first)
        self.interrupt(process)
        self.wait_until("the warning", lambda: INTERRUPT_WARNING in self.errors_so_far(process))
        self.interrupt(process)
        run = self.finish(process)
        self.assertEqual(run.code, EXIT_FAILED, run)
        self.assertIn("  1-1  LMX-A20  0x2400  the update failed, aborted by a second Ctrl-C: ", run.out)
        self.assertIn("  1-2  -        -       not started: the update was aborted\n", run.out)
        self.assertEqual(bytes(second.received), b"")
        self.assertEqual(self.system_bus.inhibitors(), [])
        self.assertEqual(self.system_bus.inhibit_calls(), 1)


class NothingToHoldWith(HoldCase):
    def test_update_goes_on_and_says_so_once(self):
        for where, stop_logind, extra in [
            ("a system bus without logind", True, {}),
            ("no system bus at all", False, {"DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/nonexistent/lmx-bus"}),
        ]:
            with self.subTest(where=where):
                self.bus.clear()
                if stop_logind:
                    self.system_bus.stop_logind()
                self.bus.add_printer(model=MODEL_A, version=0x2400, port="1-1")
                self.bus.add_printer(model=MODEL_B, version=0x0001, port="1-2")
                run = self.run_program("update", "--all", **extra)
                self.assertEqual(run.code, EXIT_OK, run)
                self.assertEqual(run.out.count("The firmware update has finished."), 2)
                lines = run.err.splitlines()
                self.assertEqual(len(lines), 1, run)
                self.assertTrue(lines[0].startswith(UNHELD) and lines[0].endswith("; it goes on."), run)
                self.system_bus.start_logind()


if __name__ == "__main__":
    unittest.main()
