"""A whole update, as a user sees it and as the printer receives it."""
import unittest

import texts
from e2e_case import (E2ECase, INFO_REQUEST, MODEL_A, MODEL_B, WM_DEVICECHANGE, WM_REFRESH_UI, WM_SET_STATE,
                      update_packets)

DBT_DEVNODES_CHANGED = 7
# Packets since the printer was plugged in: the check's information request,
# the update's, the begin packet and four data packets.
LAST_DATA_PACKET = 7


class FullUpdate(E2ECase):
    def run_update(self, model, version):
        self.s.add_printer("sim0001", model=model, version=version)
        self.start()
        self.wait_ready()
        click = self.click_start()
        state5 = self.s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, click)
        waiting = self.s.wait_snapshot("its display", lambda x: x["last"] == [WM_REFRESH_UI, 0], 60, state5)
        shown = self.s.snapshots()[waiting]
        self.assertEqual((shown["message"], shown["pos"], shown["close"], shown["button"]),
                         (texts.UPDATING, 60, "grayed", 0))
        # Still attached: a device-list change keeps it waiting.
        mark = self.device_change()
        self.s.wait_snapshot("the device change", lambda x: x["last"][0] == 0x219, 30, mark)
        self.assertNotEqual(self.s.snapshots()[-1]["message"], texts.COMPLETED)

        unplug = len(self.s.snapshots())
        self.s.printer("unplug")
        done = self.wait_shown(texts.COMPLETED, unplug, pos=100, close="enabled", button=0)

        # The unplug is announced by a burst of changes: the checks the rest
        # of it brings find no printer, and the completion stands.
        self.s.wait_until_settled()
        last = self.s.snapshots()[-1]
        self.assertEqual((last["message"], last["pos"], last["close"], last["button"]),
                         (texts.COMPLETED, 100, "enabled", 0))

        snaps = self.s.snapshots()
        updating = dict(message=texts.UPDATING, close="grayed", button=0)
        steps = self.assert_passes_in_order(snaps[click:done + 1], [
            dict(updating, pos=10), dict(updating, pos=26), dict(updating, pos=43), dict(updating, pos=60),
            dict(updating, pos=60, last=[WM_REFRESH_UI, 0]),
            dict(message=texts.COMPLETED, pos=100, close="enabled", button=0)])
        for x in snaps[click + steps[0]:done]:
            self.assertEqual(x["close"], "grayed", "Close must stay grayed while updating and waiting")
        self.assert_received_update(model, version)
        self.assert_alive()
        return done

    def assert_received_update(self, model, version):
        """The printer got one check, then the update, byte for byte."""
        expected = INFO_REQUEST + INFO_REQUEST + update_packets(model, version)
        received = self.s.received()
        self.assertEqual(len(received), len(expected))
        self.assertTrue(received == expected, "the printer did not receive exactly the update's bytes")

    def test_model_a(self):
        done = self.run_update(MODEL_A, 0x2400)
        # The printer comes back with its new firmware: it is checked again.
        self.s.printer("set", version=0x2510)
        self.s.printer("replug")
        checking = self.wait_shown(texts.CHECKING, done + 1, timeout=60)
        self.wait_shown(texts.UP_TO_DATE, checking, button=0, close="enabled")
        # The burst that announces it may bring a second check, never more
        # than a check of the printer.
        self.s.wait_until_settled()
        self.assert_only_checks(self.s.received()[len(INFO_REQUEST * 2 + update_packets(MODEL_A, 0x2400)):])
        self.assert_alive()

    def test_model_b(self):
        self.run_update(MODEL_B, 0x18D0)

    def test_printer_held_by_another_program_is_still_on_the_bus(self):
        # Another program (a second copy started elevated, a maker's tool)
        # opens the printer while it writes its flash: it cannot be opened
        # here, but it has not left, and the completion must not be shown.
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400)
        self.start()
        self.wait_ready()
        click = self.click_start()
        state5 = self.s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, click)
        self.s.wait_snapshot("its display", lambda x: x["last"] == [WM_REFRESH_UI, 0], 60, state5)
        self.s.printer("set", held_elsewhere=True)
        mark = self.device_change()
        self.s.wait_snapshot("the device change", lambda x: x["last"][0] == WM_DEVICECHANGE, 30, mark)
        shown = self.s.snapshots()[-1]
        self.assertEqual((shown["message"], shown["close"]), (texts.UPDATING, "grayed"))

        unplug = len(self.s.snapshots())
        self.s.printer("unplug")
        self.wait_shown(texts.COMPLETED, unplug, pos=100, close="enabled", button=0)
        self.assert_received_update(MODEL_A, 0x2400)
        self.assert_alive()

    def test_printer_that_restarts_right_after_its_last_reply(self):
        # It is off the bus, and the dialog has handled the device change,
        # before the update has even read that reply: the only change this
        # departure brings comes while the dialog still shows the update.
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400, leave_after_reply=LAST_DATA_PACKET)
        self.start()
        self.wait_ready()
        click = self.click_start()
        change = self.s.wait_snapshot("the device change", lambda x: x["last"] == [WM_DEVICECHANGE, DBT_DEVNODES_CHANGED],
                                      60, click)
        shown = self.s.snapshots()[change]
        self.assertEqual((shown["message"], shown["close"], shown["button"]), (texts.UPDATING, "grayed", 0))
        state5 = self.s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, change)

        # Nothing more will come from the system: the dialog must see for
        # itself that the printer is gone.
        done = self.wait_shown(texts.COMPLETED, state5, timeout=60, pos=100, close="enabled", button=0)
        changes = [i for i, x in enumerate(self.s.snapshots()[click:done + 1], click) if x["last"][0] == WM_DEVICECHANGE]
        self.assertEqual(changes, [change])
        self.assert_received_update(MODEL_A, 0x2400)
        self.assert_alive()


if __name__ == "__main__":
    unittest.main()
