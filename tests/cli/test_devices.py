"""Which device lmx-update takes: none, devices with other ids, two
printers, a printer without a bulk OUT endpoint, a kernel driver bound to
the printer, and a device node the user may not open."""
import os
import stat
import unittest

from cli_case import (EXIT_FAILED, EXIT_NO_PRINTER, EXIT_PERMISSION_DENIED, EXIT_SEVERAL_PRINTERS,
                      EXIT_UPDATE_NEEDED, INFO_REQUEST, MODEL_A, SOURCE, CliCase)
from usb_printer import BULK, INTERRUPT

NO_PRINTER = ("lmx-update: no printer found: looking for the printer: LIBUSB_ERROR_NO_DEVICE\n"
              "Connect the printer (LMX-A20 or LMX-B20) to this computer with a USB cable and switch it on.\n")
DECOYS = [(0x4C5B, 0x0E17), (0x4C5A, 0x0E18), (0x0E17, 0x4C5A)]  # other vendor, other product, swapped


class Discovery(CliCase):
    def test_nothing_attached(self):
        for command in ("check", "update"):
            with self.subTest(command=command):
                run = self.run_program(command)
                self.assertEqual((run.code, run.out, run.err), (EXIT_NO_PRINTER, "", NO_PRINTER))

    def test_devices_with_other_ids_are_never_opened(self):
        decoys = [self.bus.add_device(vendor, product) for vendor, product in DECOYS]
        run = self.run_program("check")
        self.assertEqual((run.code, run.err), (EXIT_NO_PRINTER, NO_PRINTER))
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400)
        run = self.run_program("check")
        self.assertEqual(run.code, EXIT_UPDATE_NEEDED, run)
        self.assertEqual(bytes(printer.received), INFO_REQUEST)
        for decoy in decoys:
            self.assertEqual(decoy.events, [])

    def test_two_printers_are_refused(self):
        first = self.bus.add_printer(model=MODEL_A, version=0x2400)
        second = self.bus.add_printer(model=MODEL_A, version=0x2400)
        for command in ("check", "update"):
            with self.subTest(command=command):
                run = self.run_program(command)
                self.assertEqual(run.code, EXIT_SEVERAL_PRINTERS, run)
                self.assertEqual(run.err, "lmx-update: 2 printers are attached; refusing to go on.\n"
                                 "Connect only one printer: updating while two or more are attached may not "
                                 "update correctly.\n"
                                 "Or choose one: 'lmx-update list' shows them, --device PATH or --serial SERIAL "
                                 "picks one,\nand 'lmx-update update --all' updates them one after another.\n")
                self.assertEqual(run.out, "")
        self.assertEqual((first.events, second.events), ([], []))

    def test_printer_without_bulk_out_endpoint(self):
        printer = self.bus.add_printer(endpoints=((0x81, BULK), (0x02, INTERRUPT)))
        run = self.run_program("update")
        self.assertFailureLine(run, EXIT_FAILED, "finding the printer's bulk endpoints: LIBUSB_ERROR_NOT_FOUND")
        self.assertEqual(bytes(printer.received), b"")
        # The interface claimed to read the endpoints is given back.
        self.assertEqual(printer.events, ["open", "claim", "release"])


class Access(CliCase):
    def test_kernel_driver_is_detached_and_attached_again(self):
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, driver="usblp")
        run = self.run_program("check")
        self.assertEqual(run.code, EXIT_UPDATE_NEEDED, run)
        session = ["open", "detach usblp", "claim", "release", "attach usblp"]
        self.assertEqual(printer.events, session)
        self.assertEqual(printer.driver, "usblp")

    def test_device_node_the_user_may_not_open(self):
        # Chosen by its serial number too: the kernel shows it without an
        # open, so the printer is found, and the open is what is refused.
        for args in [("check",), ("check", "--serial", "LMX0007"), ("update", "--serial", "LMX0007")]:
            with self.subTest(args=args):
                self.bus.clear()
                self.assertPermissionRefused(args)

    def assertPermissionRefused(self, args):
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, serial="LMX0007")
        root = self.bus.testbed.get_root_dir()
        node = root + printer.devnode
        os.chmod(node, 0o600)
        as_user = None
        if os.geteuid() == 0:
            # root opens anything: run as nobody, who may use the testbed
            # (its folders, its event sockets, the printer's ioctl socket)
            # but not open the printer's device node.
            for folder, _, _ in os.walk(root):
                os.chmod(folder, os.stat(folder).st_mode | stat.S_IRWXO)
            os.chmod(root + "/ioctl" + printer.devnode, 0o777)

            def as_user():
                os.setgid(65534)
                os.setgroups([])
                os.setuid(65534)
        else:
            os.chmod(node, 0)
        run = self.run_program(*args, preexec_fn=as_user)
        self.assertFailureLine(run, EXIT_PERMISSION_DENIED,
                               "lmx-update: permission denied: opening the printer: LIBUSB_ERROR_ACCESS")
        with open(os.path.join(SOURCE, "cli", "70-lmx-printer.rules")) as f:
            rule = [line for line in f.read().splitlines() if line and not line.startswith("#")]
        self.assertEqual(len(rule), 1)
        self.assertIn("  echo '%s' | sudo tee /etc/udev/rules.d/70-lmx-printer.rules\n" % rule[0], run.err)
        self.assertEqual(bytes(printer.received), b"")

if __name__ == "__main__":
    unittest.main()
