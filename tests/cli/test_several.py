"""Several printers on one bus: list, one printer chosen by its USB port
path or its serial number, update --all; and the documents of --json, read
field by field."""
import json
import subprocess
import unittest

from cli_case import (CMD_INFO, EXIT_FAILED, EXIT_NO_PRINTER, EXIT_OK, EXIT_SEVERAL_PRINTERS, EXIT_UPDATE_NEEDED,
                      EXIT_USAGE, INFO_REQUEST, MODEL_A, MODEL_B, PROGRAM, RUN_LIMIT, CliCase, packet_ends,
                      update_packets)

# port path, serial number, model code, firmware version
RACK = [
    ("1-1", "LMX0001", MODEL_A, 0x2400),   # needs the update
    ("1-2.3", "LMX0002", MODEL_B, 0x18D0),  # needs the update
    ("1-2.4", None, MODEL_A, 0x2510),       # up to date, no serial number
]
LIST_HEADER = "  USB port  serial number  model    firmware  update\n"
LIST_LINES = [
    "  1-1       LMX0001        LMX-A20  0x2400    needs the update\n",
    "  1-2.3     LMX0002        LMX-B20  0x18D0    needs the update\n",
    "  1-2.4     -              LMX-A20  0x2510    up to date\n",
]
NAMES = {MODEL_A: "LMX-A20", MODEL_B: "LMX-B20"}


def info_requests(printer):
    return sum(1 for code, _, _ in printer.packets if code == CMD_INFO)


def stream_of(model, version):
    """What an update sends: its decision's request, the logic's, the image."""
    return INFO_REQUEST * 2 + update_packets(model, version)


class SeveralCase(CliCase):
    def attach(self, rack, **faults):
        """Printers of the rack; `faults` maps a port path to the faults
        of the printer there."""
        return [self.bus.add_printer(port=port, serial=serial, model=model, version=version,
                                     **faults.get(port, {}))
                for port, serial, model, version in rack]

    def document(self, run):
        """The JSON document, which must be all of standard output."""
        try:
            return json.loads(run.out)
        except ValueError:
            self.fail("standard output is not one JSON document:\n%s" % run)

    def assertPrinterJson(self, entry, rack_entry, result, exit_code, error=None):
        port, serial, model, version = rack_entry
        self.assertEqual(entry["path"], port)
        self.assertEqual(entry["serial"], serial)
        self.assertEqual(entry["model"], NAMES[model])
        self.assertEqual(entry["model_code"], model)
        self.assertEqual(entry["firmware_version"], version)
        self.assertEqual(entry["update_needed"], (model, version) in ((MODEL_A, 0x2400), (MODEL_B, 0x18D0)))
        self.assertEqual(entry["result"], result)
        self.assertEqual(entry["exit_code"], exit_code)
        if error is None:
            self.assertIsNone(entry["error"])
        else:
            self.assertIn(error, entry["error"]["message"])
            self.assertTrue(entry["error"]["message"].startswith("lmx-update: "))


class Listing(SeveralCase):
    def test_two_and_three_printers(self):
        for count in (2, 3):
            with self.subTest(printers=count):
                self.bus.clear()
                printers = self.attach(RACK[:count])
                run = self.run_program("list")
                self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
                self.assertEqual(run.out, LIST_HEADER + "".join(LIST_LINES[:count]))
                # One question each, and nothing else written.
                for printer in printers:
                    self.assertEqual(bytes(printer.received), INFO_REQUEST)

    def test_json(self):
        self.attach(RACK)
        run = self.run_program("list", "--json")
        self.assertEqual(run.code, EXIT_OK, run)
        document = self.document(run)
        self.assertEqual((document["command"], document["exit_code"], document["error"]), ("list", 0, None))
        self.assertEqual(len(document["printers"]), 3)
        for entry, rack_entry, result in zip(document["printers"], RACK,
                                             ["update-needed", "update-needed", "up-to-date"]):
            self.assertPrinterJson(entry, rack_entry, result, EXIT_OK)

    def test_a_printer_that_cannot_be_read_is_listed_with_its_failure(self):
        self.attach(RACK[:2], **{"1-2.3": {"reply": "len:2"}})
        run = self.run_program("list", "--json")
        self.assertEqual(run.code, EXIT_FAILED, run)
        second = self.document(run)["printers"][1]
        self.assertEqual((second["path"], second["serial"], second["result"]), ("1-2.3", "LMX0002", "failed"))
        self.assertEqual((second["model"], second["model_code"], second["firmware_version"]), (None, None, None))
        self.assertIn("the printer's reply was malformed", second["error"]["message"])
        self.assertIsNone(second["error"]["cause"])

    def test_nothing_attached(self):
        run = self.run_program("list", "--json")
        self.assertEqual(run.code, EXIT_NO_PRINTER, run)
        document = self.document(run)
        self.assertEqual(document["printers"], [])
        self.assertEqual(document["error"]["cause"], "looking for the printer: LIBUSB_ERROR_NO_DEVICE")


# the options that choose, the index in RACK of the printer they choose
CHOICES = [
    (("--device", "1-2.3"), 1),
    (("--device=1-2.4",), 2),
    (("--serial", "LMX0001"), 0),
    (("--serial=LMX0002",), 1),
]


class Choosing(SeveralCase):
    def test_check_the_chosen_printer_only(self):
        for options, chosen in CHOICES:
            with self.subTest(options=options):
                self.bus.clear()
                printers = self.attach(RACK)
                run = self.run_program("check", *options)
                port, _, model, version = RACK[chosen]
                needed = (model, version) != (MODEL_A, 0x2510)
                self.assertEqual(run.code, EXIT_UPDATE_NEEDED if needed else EXIT_OK, run)
                verdict = ("Update needed: yes. Run 'lmx-update update --device %s' to bring the firmware up to date.\n"
                           % port if needed else "Update needed: no. The printer's firmware is up to date.\n")
                self.assertEqual(run.out, "Printer: %s\nFirmware version: 0x%04X\n%s" % (NAMES[model], version, verdict))
                for index, printer in enumerate(printers):
                    self.assertEqual(bytes(printer.received), INFO_REQUEST if index == chosen else b"")

    def test_update_the_chosen_printer_and_follow_it_by_its_path(self):
        printers = self.attach(RACK)
        run = self.run_program("update", "--device", "1-2.3")
        self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
        self.assertIn("The firmware update has finished.", run.out)
        self.assertTrue(bytes(printers[1].received) == stream_of(MODEL_B, 0x18D0))
        # The others stayed on the bus all along: the wait was for the
        # chosen printer's port alone.
        self.assertEqual([bytes(p.received) for p in (printers[0], printers[2])], [b"", b""])
        self.assertEqual([p.plugged for p in printers], [True, False, True])

    def test_choice_that_matches_nothing(self):
        for options, line in [(("--device", "1-9"), "lmx-update: no printer at USB port 1-9"),
                              (("--device", "1-2"), "lmx-update: no printer at USB port 1-2"),  # the hub
                              (("--serial", "LMX9999"), "lmx-update: no printer has the serial number LMX9999")]:
            for command in ("check", "update"):
                with self.subTest(options=options, command=command):
                    self.bus.clear()
                    printers = self.attach(RACK)
                    run = self.run_program(command, *options)
                    self.assertEqual((run.code, run.out), (EXIT_NO_PRINTER, ""), run)
                    self.assertEqual(run.err, line + "\n'lmx-update list' shows the attached printers with their "
                                     "USB port paths and serial numbers.\n")
                    self.assertEqual([bytes(p.received) for p in printers], [b""] * 3)

    def test_two_printers_with_one_serial_number_are_refused(self):
        self.bus.add_printer(port="1-1", serial="SAME")
        self.bus.add_printer(port="1-3", serial="SAME")
        run = self.run_program("update", "--serial", "SAME")
        self.assertEqual(run.code, EXIT_SEVERAL_PRINTERS, run)
        self.assertIn("lmx-update: 2 printers have the serial number SAME; refusing to go on.\n", run.err)
        self.assertIn("--device PATH", run.err)
        self.assertEqual([bytes(p.received) for p in self.bus.printers], [b"", b""])

    def test_options_that_do_not_go_together(self):
        for args, problem in [
            (("check", "--device", "1-1", "--serial", "X"), "--device and --serial cannot be used together"),
            (("check", "--all"), "--all only goes with update"),
            (("update", "--all", "--device", "1-1"), "--all cannot be used with --device or --serial"),
            (("list", "--serial", "X"), "list shows every printer; it takes no --device or --serial"),
            (("check", "--device"), "option '--device' needs a value"),
            (("check", "--serial="), "option '--serial' needs a value"),
            (("check", "--jsn"), "unknown option '--jsn'"),
        ]:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual((run.code, run.out), (EXIT_USAGE, ""))
                self.assertEqual(run.err, "lmx-update: %s\nTry 'lmx-update --help'.\n" % problem)


# check --json with one printer, or none, or two: same exit codes as
# without it. printers attached (model, version, reply), exit code, result
CHECK_JSON = [
    ([(MODEL_A, 0x2400, "normal")], EXIT_UPDATE_NEEDED, "update-needed"),
    ([(MODEL_B, 0x18D1, "normal")], EXIT_OK, "up-to-date"),
    ([(MODEL_A, 0x2400, "short:3")], EXIT_FAILED, "failed"),
    ([], EXIT_NO_PRINTER, None),
    ([(MODEL_A, 0x2400, "normal")] * 2, EXIT_SEVERAL_PRINTERS, None),
]


class CheckJson(SeveralCase):
    def test_each_case(self):
        for attached, code, result in CHECK_JSON:
            with self.subTest(attached=attached):
                self.bus.clear()
                for model, version, reply in attached:
                    self.bus.add_printer(model=model, version=version, reply=reply)
                plain = self.run_program("check")
                run = self.run_program("check", "--json")
                self.assertEqual((plain.code, run.code), (code, code), run)
                document = self.document(run)
                self.assertEqual((document["command"], document["exit_code"]), ("check", code))
                # What the plain run printed for people goes to stderr.
                self.assertEqual(run.err, plain.out + plain.err)
                if result is None:
                    self.assertEqual(document["printers"], [])
                    self.assertEqual(document["error"]["message"], plain.err.splitlines()[0])
                    continue
                self.assertIsNone(document["error"])
                (entry,) = document["printers"]
                self.assertEqual((entry["path"], entry["serial"], entry["result"], entry["exit_code"]),
                                 ("1-%d" % self.bus.printers[0].number, None, result, code))
                if result == "failed":
                    self.assertEqual(entry["update_needed"], None)
                    self.assertIn("the printer's reply was malformed", entry["error"]["message"])
                else:
                    self.assertEqual((entry["model_code"], entry["firmware_version"]), attached[0][:2])
                    self.assertEqual(entry["update_needed"], result == "update-needed")


# command lines that are not understood, with --json: the problem, and the
# command the document names
USAGE_WITH_JSON = [
    (("check", "--device", "--json"), "option '--device' needs a value", "check"),  # --json is no path
    (("update", "--json", "--serial"), "option '--serial' needs a value", "update"),
    (("update", "--all", "--device=1-1", "--json"), "--all cannot be used with --device or --serial", "update"),
    (("chek", "--json"), "unknown command 'chek'", None),
]


class JsonEdges(SeveralCase):
    def test_a_command_line_not_understood_still_gives_a_document(self):
        printers = self.attach(RACK[:1])
        for args, problem, command in USAGE_WITH_JSON:
            with self.subTest(args=args):
                run = self.run_program(*args)
                self.assertEqual(run.code, EXIT_USAGE, run)
                self.assertEqual(run.err, "lmx-update: %s\nTry 'lmx-update --help'.\n" % problem)
                self.assertEqual(self.document(run), {"command": command, "printers": [], "exit_code": EXIT_USAGE,
                                                      "error": {"message": "lmx-update: " + problem, "cause": None}})
        self.assertEqual(bytes(printers[0].received), b"")

    def test_bytes_that_are_not_utf8_are_replaced_in_the_document(self):
        self.attach(RACK[:1])
        for option, value, echoed in [
            ("--serial", b"\xffLMX\xc3", "no printer has the serial number \ufffdLMX\ufffd"),
            ("--device", b"1-\xed\xa0\x80", "no printer at USB port 1-\ufffd\ufffd\ufffd"),  # a surrogate
            ("--serial", "LMX-é漢".encode(), "no printer has the serial number LMX-é漢"),  # kept
        ]:
            with self.subTest(value=value):
                result = subprocess.run([PROGRAM.encode(), b"check", option.encode(), value, b"--json"],
                                        capture_output=True, timeout=RUN_LIMIT, env=self.environment())
                self.assertEqual(result.returncode, EXIT_NO_PRINTER, result)
                document = json.loads(result.stdout.decode("utf-8"))
                self.assertEqual(document["error"]["message"], "lmx-update: " + echoed)


class UpdateAll(SeveralCase):
    # The first printer leaves the bus when its second data packet arrives:
    # packets 1 and 2 are the information requests, 3 the begin packet.
    FAULTS = {"1-1": {"unplug_after": 5}}

    def test_one_failing_mid_transfer_does_not_stop_the_others(self):
        printers = self.attach(RACK, **self.FAULTS)
        run = self.run_program("update", "--all")
        self.assertEqual(run.code, EXIT_FAILED, run)
        summary = run.out[run.out.index("\nSummary:\n") + 1:].splitlines()
        self.assertEqual(len(summary), 4, run)
        self.assertRegex(summary[1], r"^  1-1    LMX-A20  0x2400  the update failed: .*LIBUSB_ERROR_NO_DEVICE$")
        self.assertEqual(summary[2:], ["  1-2.3  LMX-B20  0x18D0  updated", "  1-2.4  LMX-A20  0x2510  up to date"])
        # Each one under its own heading, in the order of their ports.
        headings = [line for line in run.out.splitlines() if line.startswith("USB port ")]
        self.assertEqual(headings, ["USB port 1-1, serial number LMX0001:", "USB port 1-2.3, serial number LMX0002:",
                                    "USB port 1-2.4:"])
        self.assertEqual(len([line for line in run.err.splitlines() if line.startswith("lmx-update:")]), 1, run)
        # The failed one got nothing after the packet it left on; the next
        # one the whole update; the current one only its question.
        first = stream_of(MODEL_A, 0x2400)
        self.assertTrue(bytes(printers[0].received) == first[:packet_ends(first)[4]])
        self.assertTrue(bytes(printers[1].received) == stream_of(MODEL_B, 0x18D0))
        self.assertEqual(bytes(printers[2].received), INFO_REQUEST)
        self.assertEqual([info_requests(p) for p in printers], [2, 2, 1])

    def test_json(self):
        self.attach(RACK, **self.FAULTS)
        run = self.run_program("update", "--all", "--json")
        self.assertEqual(run.code, EXIT_FAILED, run)
        document = self.document(run)
        self.assertEqual((document["command"], document["exit_code"], document["error"]), ("update", 6, None))
        first, second, third = document["printers"]
        self.assertPrinterJson(first, RACK[0], "failed", EXIT_FAILED, error="the update failed")
        self.assertRegex(first["error"]["cause"], r"LIBUSB_ERROR_NO_DEVICE$")
        self.assertPrinterJson(second, RACK[1], "updated", EXIT_OK)
        self.assertPrinterJson(third, RACK[2], "up-to-date", EXIT_OK)
        self.assertIn("Summary:", run.err)

    def test_nothing_to_update(self):
        printers = self.attach([RACK[2], ("1-3", "LMX0003", MODEL_B, 0x18D1)])
        run = self.run_program("update", "--all")
        self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
        self.assertTrue(run.out.endswith("Summary:\n  1-2.4  LMX-A20  0x2510  up to date\n"
                                         "  1-3    LMX-B20  0x18D1  up to date\n"), run)
        self.assertEqual([bytes(p.received) for p in printers], [INFO_REQUEST] * 2)

    def test_nothing_attached(self):
        run = self.run_program("update", "--all")
        self.assertEqual((run.code, run.out), (EXIT_NO_PRINTER, ""), run)
        self.assertIn("LIBUSB_ERROR_NO_DEVICE", run.err)


if __name__ == "__main__":
    unittest.main()
