"""lmx-update update: the whole image, byte for byte, for each model; the
progress on a terminal and off it; printers that need nothing."""
import os
import pty
import subprocess
import unittest

from cli_case import (EXIT_OK, INFO_REQUEST, MODEL_A, MODEL_B, PROGRAM, RUN_LIMIT, CliCase, update_packets)

COMPLETED = (
    "The new firmware has been sent. Waiting for the printer to leave the USB bus...\n"
    "The firmware update has finished.\n"
    "For the new firmware to take effect, unplug the AC adapter of the printer (LMX-A20 or LMX-B20),\n"
    "plug it in again and switch the printer on again.\n")
UPDATING = (
    "Update needed: yes.\n"
    "Updating the firmware. This takes about 10 seconds.\n"
    "Do not unplug the AC adapter or the USB cable while it runs: the printer may not start again.\n")


class WholeUpdate(CliCase):
    def test_each_model_gets_its_image(self):
        for model, version, name in [(MODEL_A, 0x2400, "LMX-A20"), (MODEL_B, 0x0001, "LMX-B20")]:
            with self.subTest(model=name):
                self.bus.clear()
                printer = self.bus.add_printer(model=model, version=version)
                run = self.run_program("update")
                self.assertEqual(run.code, EXIT_OK, run)
                self.assertEqual(run.err, "")
                self.assertEqual(run.out, "Printer: %s\nFirmware version: 0x%04X\n" % (name, version) + UPDATING +
                                 "Progress: 0%\nProgress: 33%\nProgress: 66%\nProgress: 100%\n" + COMPLETED)
                # The decision asks once, the update once more, then the image.
                expected = INFO_REQUEST * 2 + update_packets(model, version)
                self.assertEqual(len(printer.received), len(expected))
                self.assertTrue(bytes(printer.received) == expected, "the bytes sent differ from the update's")
                # Left the bus only after the last reply, as a restart.
                self.assertEqual(printer.events[-1], "unplug")

    def test_bar_drawn_in_place_on_a_terminal(self):
        self.bus.add_printer(model=MODEL_A, version=0x2400)
        leader, follower = pty.openpty()
        try:
            process = subprocess.Popen([PROGRAM, "update"], stdout=follower, stderr=subprocess.PIPE,
                                       env=self.environment())
            os.close(follower)
            shown = b""
            while True:
                try:
                    chunk = os.read(leader, 4096)
                except OSError:  # the terminal closed with the program
                    break
                if not chunk:
                    break
                shown += chunk
            self.assertEqual(process.wait(RUN_LIMIT), EXIT_OK, process.stderr.read())
            process.stderr.close()
        finally:
            os.close(leader)
        text = shown.decode().replace("\r\n", "\n")
        bar = "\r[%s] %3d%%"
        steps = "".join(bar % ("#" * (p * 40 // 100) + "." * (40 - p * 40 // 100), p) for p in (0, 33, 66, 100))
        self.assertIn(UPDATING + steps + "\n" + COMPLETED, text)
        self.assertNotIn("Progress:", text)


class NothingToUpdate(CliCase):
    def test_current_or_unknown_printers_get_no_packet(self):
        for model, version, shown in [(MODEL_A, 0x2510, "LMX-A20"), (MODEL_B, 0xFFFF, "LMX-B20"),
                                      (0x0182, 0x0001, "an unknown model (code 0x0182)")]:
            with self.subTest(model=hex(model), version=hex(version)):
                self.bus.clear()
                printer = self.bus.add_printer(model=model, version=version)
                run = self.run_program("update")
                self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
                self.assertEqual(run.out, "Printer: %s\nFirmware version: 0x%04X\n" % (shown, version) +
                                 "Update needed: no. The printer's firmware is up to date; nothing to do.\n")
                self.assertEqual(bytes(printer.received), INFO_REQUEST)


if __name__ == "__main__":
    unittest.main()
