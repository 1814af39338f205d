"""The updater against the ways a real printer behaves, as the shared table
sim/printer_behaviours.json has them: how soon it restarts after its last
reply, a late answer, with or without a serial number, another printer
arriving during the check, the transfer or the wait, or swapped in after the
check. The rows info-split and info-packed are not played here: the
simulated printer is a byte stream, and WinUSB keeps what a read left of a
packet for the next read, so the program sees no difference."""
import os
import unittest

import texts
from e2e_case import E2ECase, INFO_REQUEST, MODEL_A, Session, update_packets

PRINTER = "sim0001"
ARRIVED = PRINTER + "-arrived"
VERSION = 0x2400
# The arriving printer's version in the table.
ARRIVED_VERSION = 1

# The printer alone: each row is a whole update that ends in the completion.
ALONE = ("restart-at-once", "restart-50ms", "restart-500ms", "restart-10s", "with-serial", "without-serial",
         "late-reply")
SECOND = ("second-during-check", "second-during-transfer", "second-during-wait")


class RealPrinters(E2ECase):
    def listed(self, name):
        devices = self.s.control.send(cmd="status")["devices"]
        return any(d["name"] == name and d["plugged"] for d in devices)

    def update(self, row):
        """Plugs the row's printer, starts the program, presses the button
        once the program has settled; returns the press's record index."""
        self.s.add_printer(PRINTER, model=MODEL_A, version=VERSION, behaviour=row)
        self.start()
        self.wait_ready()
        return self.click_start()

    def assert_completion_stands(self):
        self.s.wait_until_settled()
        last = self.s.snapshots()[-1]
        self.assertEqual((last["message"], last["pos"], last["close"], last["button"]),
                         (texts.COMPLETED, 100, "enabled", 0))

    def assert_checks_then_update(self, received, version):
        """Checks only, then the update's own request and the update, byte
        for byte."""
        tail = INFO_REQUEST + update_packets(MODEL_A, version)
        self.assertTrue(received.endswith(tail), "the printer did not receive exactly the update's bytes")
        self.assert_only_checks(received[:-len(tail)])

    def test_the_printer_alone(self):
        for row in ALONE:
            with self.subTest(row=row):
                click = self.update(row)
                done = self.wait_shown(texts.COMPLETED, click, timeout=90, pos=100, close="enabled", button=0)
                # It restarts and never comes back: the completion may only
                # be shown once it has left.
                self.assertFalse(self.listed(PRINTER), "the completion was shown while the printer was on the bus")
                for x in self.s.snapshots()[click:done]:
                    self.assertNotEqual(x["close"], "enabled", "Close came back before the printer left")
                self.assert_completion_stands()
                self.assertEqual(self.s.received(PRINTER), INFO_REQUEST * 2 + update_packets(MODEL_A, VERSION))
                self.assert_alive()
            self.next_session()

    def test_a_second_printer_is_never_written(self):
        for row in SECOND:
            with self.subTest(row=row):
                click = self.update(row)
                self.s.wait_for("the updated printer to restart", lambda: not self.listed(PRINTER), 90)
                self.s.wait_for("the other printer", lambda: self.listed(ARRIVED), 30)
                # Any printer still listed may be the one writing its flash:
                # only once none is does the completion show.
                self.s.printer("unplug", name=ARRIVED)
                self.wait_shown(texts.COMPLETED, click, timeout=60, pos=100, close="enabled", button=0)
                self.assert_completion_stands()
                self.assert_checks_then_update(self.s.received(PRINTER), VERSION)
                self.assertEqual(self.s.received(ARRIVED), b"", "the printer that arrived was written to")
                self.assert_alive()
            self.next_session()

    def test_a_printer_swapped_after_the_check_is_checked_before_it_is_written(self):
        click = self.update("swapped-after-check")
        self.wait_shown(texts.COMPLETED, click, timeout=90, pos=100, close="enabled", button=0)
        self.assert_completion_stands()
        # The one it replaced had its check and nothing more; the update
        # carries the version of the printer it was written to.
        self.assertEqual(self.s.received(PRINTER), INFO_REQUEST)
        self.assert_checks_then_update(self.s.received(ARRIVED), ARRIVED_VERSION)
        self.assert_alive()

    def next_session(self):
        """A fresh session (prefix copy, simulator, program) for the next
        row; the one just used keeps its logs if a row failed. The cleanup
        that setUp registered closes the last one."""
        self.close_session()
        self.s = Session(self.build, display=os.environ.get("DISPLAY"))


if __name__ == "__main__":
    unittest.main()
