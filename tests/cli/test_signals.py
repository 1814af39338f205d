"""What a real terminal and a real system do to a running update: a kill, a
closed terminal, Ctrl-\\ as well as Ctrl-C, a pipe whose reader is gone, and
signals between the printers of update --all. The signals are real ones,
sent to the program or to its process group."""
import json
import os
import signal
import subprocess
import tempfile
import unittest

from cli_case import (EXIT_FAILED, EXIT_OK, INFO_REQUEST, MODEL_A, PROGRAM, CliCase, Run, packet_ends,
                      update_packets)
from usb_printer import FIRMWARE_SIZE

VERSION = 0x2400
STREAM = INFO_REQUEST * 2 + update_packets(MODEL_A, VERSION)
ENDS = packet_ends(STREAM)
HOLD = ("sleep:shutdown:handle-lid-switch", "lmx-update", "Updating the printer's firmware.", "block")
WARNING = ("Warning: interrupting the update can leave the printer unable to start.\n"
           "The update goes on. Press Ctrl-C again to abort it anyway.\n")
# Packets 1 and 2 are the information requests, 3 the begin packet, 4 the
# first data packet: hanging after it leaves the transfer half done.
HANG_IN_TRANSFER = 4
# A kill or a service stop, a terminal closed or an SSH session dropped,
# Ctrl-\, Ctrl-C.
SIGNALS = [signal.SIGTERM, signal.SIGHUP, signal.SIGQUIT, signal.SIGINT]


class SignalCase(CliCase):
    def hang_in_transfer(self, printer):
        self.wait_until("the transfer to wait for its reply",
                        lambda: len(printer.packets) == HANG_IN_TRANSFER + 1 and printer.in_waiting.is_set())

    def signal_once(self, process, number, group=False):
        if group:
            os.killpg(process.pid, number)
        else:
            process.send_signal(number)
        self.wait_until("the warning", lambda: WARNING in self.errors_so_far(process))

    def assertReleasedAfterDeparture(self, printer):
        self.assertEqual(printer.events[-1], "unplug")
        self.assertEqual(self.system_bus.inhibitors(), [])


class DuringTheTransfer(SignalCase):
    def warned_in_transfer(self, number):
        """An update held in its transfer that has had one signal."""
        self.bus.clear()
        printer = self.bus.add_printer(model=MODEL_A, version=VERSION, hang_after=HANG_IN_TRANSFER)
        process = self.start_program("update")
        self.hang_in_transfer(printer)
        self.signal_once(process, number)
        return printer, process

    def test_first_signal_warns_and_the_flash_goes_on(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                printer, process = self.warned_in_transfer(number)
                self.assertIsNone(process.poll(), "one %s ended the update" % number.name)
                self.assertEqual(self.system_bus.inhibitors(), [HOLD])
                printer.resume()
                run = self.finish(process)
                self.assertEqual((run.code, run.err), (EXIT_OK, "\n" + WARNING), run)
                self.assertIn("The firmware update has finished.", run.out)
                self.assertTrue(bytes(printer.received) == STREAM)
                self.assertReleasedAfterDeparture(printer)

    def test_second_signal_aborts_between_packets(self):
        for number in SIGNALS:
            with self.subTest(signal=number.name):
                printer, process = self.warned_in_transfer(number)
                process.send_signal(number)
                run = self.finish(process)
                self.assertFailureLine(run, EXIT_FAILED, "the update failed, aborted by a second Ctrl-C: ",
                                       "LIBUSB_ERROR_INTERRUPTED")
                self.assertTrue(bytes(printer.received) == STREAM[:ENDS[HANG_IN_TRANSFER]])
                self.assertEqual(self.system_bus.inhibitors(), [])

    def test_a_reader_gone_with_the_first_ctrl_c_costs_only_the_output(self):
        """`lmx-update update | tee log` and one Ctrl-C: the terminal sends
        it to the whole group, tee ends, and the next progress line meets a
        pipe without a reader."""
        printer = self.bus.add_printer(model=MODEL_A, version=VERSION, hang_after=HANG_IN_TRANSFER)
        reader, writer = os.pipe()
        errors = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(errors.close)
        process = subprocess.Popen([PROGRAM, "update"], stdout=writer, stderr=errors, env=self.environment(),
                                   start_new_session=True)
        os.close(writer)
        process.errors = errors
        self.hang_in_transfer(printer)
        self.signal_once(process, signal.SIGINT, group=True)
        os.close(reader)  # tee has died of the same Ctrl-C
        printer.resume()
        try:
            code = process.wait(30)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
            self.fail("lmx-update did not end")
        run = Run(code, "", self.errors_so_far(process))
        self.assertEqual((run.code, run.err), (EXIT_OK, "\n" + WARNING), run)
        self.assertTrue(bytes(printer.received) == STREAM)
        self.assertReleasedAfterDeparture(printer)


class BetweenPrinters(SignalCase):
    """update --all: a signal during a check or a wait neither ends the run
    without its summary nor starts another printer after the second."""

    def attach_two(self, **first):
        return [self.bus.add_printer(model=MODEL_A, version=VERSION, port="1-1", serial="LMX0001", **first),
                self.bus.add_printer(model=MODEL_A, version=VERSION, port="1-2", serial="LMX0002")]

    def test_two_ctrl_c_during_a_check_still_give_the_summary_and_the_document(self):
        first, second = self.attach_two(hang_after=0)
        process = self.start_program("update", "--all", "--json")
        self.wait_until("the check to wait for its reply", first.in_waiting.is_set)
        self.signal_once(process, signal.SIGINT)
        self.assertIsNone(process.poll(), "one Ctrl-C during a check ended update --all")
        process.send_signal(signal.SIGINT)
        run = self.finish(process)
        self.assertEqual(run.code, EXIT_FAILED, run)
        document = json.loads(run.out)
        self.assertEqual([(entry["path"], entry["result"]) for entry in document["printers"]],
                         [("1-1", "failed"), ("1-2", "not-started")])
        self.assertIn("aborted by a second Ctrl-C", document["printers"][0]["error"]["message"])
        self.assertIn("Summary:", run.err)
        self.assertEqual((bytes(first.received), bytes(second.received)), (INFO_REQUEST, b""))
        self.assertEqual(self.system_bus.inhibit_calls(), 0)

    def test_ctrl_c_while_a_printer_is_awaited_warns_and_the_next_one_is_updated(self):
        first, second = self.attach_two(leaves_after_update=False)
        process = self.start_program("update", "--all")
        self.wait_until("the whole image", lambda: first.image_bytes >= FIRMWARE_SIZE)
        self.signal_once(process, signal.SIGINT)
        self.assertIsNone(process.poll(), "one Ctrl-C during the wait ended update --all")
        self.assertEqual(self.system_bus.inhibitors(), [HOLD])
        self.bus.unplug(first)
        run = self.finish(process)
        self.assertEqual((run.code, run.err), (EXIT_OK, "\n" + WARNING), run)
        self.assertTrue(run.out.endswith("Summary:\n  1-1  LMX-A20  0x2400  updated\n"
                                         "  1-2  LMX-A20  0x2400  updated\n"), run)
        self.assertTrue(bytes(first.received) == STREAM and bytes(second.received) == STREAM)
        self.assertReleasedAfterDeparture(second)
        self.assertEqual(self.system_bus.inhibit_calls(), 2)

    def test_a_check_that_never_answers_is_given_up_and_the_others_go_on(self):
        first, second = self.attach_two(hang_after=0)
        run = self.run_program("update", "--all")
        self.assertEqual(run.code, EXIT_FAILED, run)
        summary = run.out[run.out.index("Summary:\n"):].splitlines()
        self.assertRegex(summary[1], r"^  1-1  -        -       could not read the printer's model and firmware "
                                     r"version: reading the printer's reply: LIBUSB_ERROR_TIMEOUT$")
        self.assertEqual(summary[2], "  1-2  LMX-A20  0x2400  updated")
        self.assertEqual((bytes(first.received), bytes(second.received)), (INFO_REQUEST, STREAM))


if __name__ == "__main__":
    unittest.main()
