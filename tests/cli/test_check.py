"""lmx-update check: the version policy of both models, replies that are not
what they should be, and the command line itself."""
import unittest

from cli_case import (EXIT_FAILED, EXIT_OK, EXIT_UPDATE_NEEDED, EXIT_USAGE, INFO_REQUEST, MODEL_A, MODEL_B,
                      CliCase, update_packets)

NEEDED = "Update needed: yes. Run 'lmx-update update' to bring the firmware up to date.\n"
CURRENT = "Update needed: no. The printer's firmware is up to date.\n"

# model code, version, name shown, exit code
POLICY = [
    (MODEL_A, 0x250F, "LMX-A20", EXIT_UPDATE_NEEDED),
    (MODEL_A, 0x2510, "LMX-A20", EXIT_OK),
    (MODEL_A, 0x8000, "LMX-A20", EXIT_OK),  # unsigned: not a negative version
    (MODEL_B, 0x18D0, "LMX-B20", EXIT_UPDATE_NEEDED),
    (MODEL_B, 0x18D1, "LMX-B20", EXIT_OK),
    (0x0182, 0x0001, "an unknown model (code 0x0182)", EXIT_OK),
]


class PolicyTable(CliCase):
    def test_each_model_and_version(self):
        for model, version, name, code in POLICY:
            with self.subTest(model=hex(model), version=hex(version)):
                self.bus.clear()
                printer = self.bus.add_printer(model=model, version=version)
                run = self.run_program("check")
                self.assertEqual(run.code, code, run)
                verdict = NEEDED if code == EXIT_UPDATE_NEEDED else CURRENT
                self.assertEqual(run.out, "Printer: %s\nFirmware version: 0x%04X\n%s" % (name, version, verdict))
                self.assertEqual(run.err, "")
                # A check only asks, and once: model, version and verdict
                # come from one information exchange.
                self.assertEqual(bytes(printer.received), INFO_REQUEST)


# reply fault, extra payload bytes, exit code, text expected (stdout for a
# success, the failure line otherwise)
REPLIES = [
    ("normal", b"\xAA\xBB", EXIT_UPDATE_NEEDED, "Firmware version: 0x2400"),  # trailing bytes ignored
    ("len:0", b"", EXIT_OK, "Printer: an unknown model (code 0x0000)"),     # empty payload: no model
    ("len:2", b"", EXIT_FAILED, "the printer's reply was malformed (no USB error)"),
    ("short:3", b"", EXIT_FAILED, "the printer's reply was malformed (no USB error)"),
    # Header and payload in one packet: read whole, as on Windows.
    ("one-packet", b"\xAA", EXIT_UPDATE_NEEDED, "Firmware version: 0x2400"),
]


class MalformedReplies(CliCase):
    def test_each_reply(self):
        for reply, extra, code, text in REPLIES:
            with self.subTest(reply=reply, extra=extra.hex()):
                self.bus.clear()
                self.bus.add_printer(model=MODEL_A, version=0x2400, reply=reply, extra=extra)
                run = self.run_program("check")
                if code == EXIT_FAILED:
                    self.assertFailureLine(run, code, "could not read the printer's model and firmware version", text)
                    self.assertEqual(run.out, "")
                else:
                    self.assertEqual(run.code, code, run)
                    self.assertIn(text + "\n", run.out)

    def test_printer_that_never_answers_then_leaves(self):
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, hang_after=0)
        process = self.start_program("check")
        self.wait_until("the check to wait for the reply", printer.in_waiting.is_set)
        self.bus.unplug(printer)
        run = self.finish(process)
        self.assertFailureLine(run, EXIT_FAILED, "reading the printer's reply: LIBUSB_ERROR_NO_DEVICE")
        self.assertEqual(bytes(printer.received), INFO_REQUEST)


# The ways a real printer answers a check, from the behaviour table.
BEHAVIOURS = ["info-split", "info-packed", "with-serial", "without-serial", "late-reply"]


class RealPrinters(CliCase):
    def test_each_behaviour(self):
        for behaviour in BEHAVIOURS:
            for command in ("check", "update"):
                with self.subTest(behaviour=behaviour, command=command):
                    self.bus.clear()
                    printer = self.bus.add_printer(behaviour=behaviour, model=MODEL_A, version=0x2400)
                    run = self.run_program(command)
                    self.assertEqual((run.code, run.err), (EXIT_UPDATE_NEEDED if command == "check" else EXIT_OK, ""),
                                     run)
                    self.assertTrue(run.out.startswith("Printer: LMX-A20\nFirmware version: 0x2400\n"), run)
                    # An update asks twice (its check, then the logic), then writes.
                    expected = (INFO_REQUEST * 2 + update_packets(MODEL_A, 0x2400) if command == "update"
                                else INFO_REQUEST)
                    self.assertTrue(bytes(printer.received) == expected, "the bytes sent differ")


class CommandLine(CliCase):
    def test_help_lists_every_exit_code(self):
        run = self.run_program("--help")
        self.assertEqual((run.code, run.err), (EXIT_OK, ""))
        self.assertTrue(run.out.startswith("Usage: lmx-update COMMAND [OPTIONS]\n"))
        for code in range(7):
            self.assertIn("\n  %d  " % code, run.out)

    def test_version(self):
        run = self.run_program("--version")
        self.assertEqual((run.code, run.out, run.err), (EXIT_OK, "lmx-update 2.0.0\n", ""))

    def test_wrong_command_lines(self):
        for args, problem in [((), "no command given"), (("chek",), "unknown command 'chek'"),
                              (("check", "now"), "unexpected argument 'now'")]:
            with self.subTest(args=args):
                printer = self.bus.add_printer() if not self.bus.printers else self.bus.printers[0]
                run = self.run_program(*args)
                self.assertEqual(run.code, EXIT_USAGE)
                self.assertEqual(run.err, "lmx-update: %s\nTry 'lmx-update --help'.\n" % problem)
                self.assertEqual(bytes(printer.received), b"")


if __name__ == "__main__":
    unittest.main()
