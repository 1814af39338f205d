"""The end of the Windows session: refused while the firmware is being
written or the printer has not yet left the bus (a printer cut off then may
not start again), allowed in every other state.

Wine's user32 cannot show a shutdown block reason (ShutdownBlockReasonCreate
is a failing stub and ShutdownBlockReasonQuery is missing), so only the
dialog's answer to WM_QUERYENDSESSION is checked."""
import unittest

import texts
from e2e_case import E2ECase, INFO_REQUEST, MODEL_A, WM_REFRESH_UI, WM_SET_STATE, update_packets

VERSION = 0x2400
ENDSESSION_CLOSEAPP, ENDSESSION_LOGOFF = 0x1, 0x80000000
# Shutdown or restart, an installer's restart, logging off.
ENDINGS = (0, ENDSESSION_CLOSEAPP, ENDSESSION_LOGOFF)


class SessionEnd(E2ECase):
    def answers(self):
        """Whether the dialog lets each kind of session end go ahead. Each
        time another program refuses, and Windows tells every window that
        the session goes on."""
        allowed = []
        for flags in ENDINGS:
            reply = self.s.probe.command(f"queryend {flags:#x}")
            self.assertEqual(reply.get("done"), 1, reply)
            allowed.append(reply["answer"] != 0)
            self.session_goes_on()
        return allowed

    def session_goes_on(self):
        reply = self.s.probe.command("endsession 0")
        self.assertEqual(reply.get("done"), 1, reply)

    def test_refused_only_while_updating_or_waiting_for_the_printer_to_leave(self):
        seen = {}
        self.start()
        self.wait_shown(texts.NO_DEVICE, close="enabled")
        seen["no printer"] = self.answers()

        # Answers the checks (as many as the burst of its plug brought),
        # the update's query, the begin packet and the first data packet,
        # then nothing: the update stays in progress.
        mark = len(self.s.snapshots())
        self.s.add_printer("sim0001", model=MODEL_A, version=VERSION, broadcast=True)
        self.wait_ready(mark)
        seen["update available"] = self.answers()
        self.s.wait_until_settled()
        checks = self.s.control.send(cmd="status")["devices"][0]["received"]
        self.s.printer("set", hang_after=checks + 3)
        click = self.click_start()
        self.s.wait_for("the second data packet",
                        lambda: self.s.control.send(cmd="status")["devices"][0]["received"] >= checks + 4, 60)
        self.wait_shown(texts.UPDATING, click, pos=26, close="grayed")
        seen["updating"] = self.answers()

        # Pulled out mid-update: the failure, then no printer. The device
        # change comes once the box is gone, so that no check is still
        # running when the printer comes back.
        mark = len(self.s.snapshots())
        self.s.printer("unplug", broadcast=False)
        self.s.wait_snapshot("the failure shown", lambda x: x["last"] == [WM_REFRESH_UI, 0] and x["close"] == "enabled",
                             60, mark)
        self.wait_box(60)
        self.assertEqual(self.s.probe.command("ok").get("done"), 1)
        self.s.wait_for("the box to close", lambda: not self.s.ui()["boxes"], 60)
        _, after = self.wait_result(self.device_change())
        self.assertEqual(after["message"], texts.NO_DEVICE)
        seen["after the failure"] = self.answers()

        mark = len(self.s.snapshots())
        self.s.printer("set", hang_after=None)
        self.s.printer("replug")
        self.wait_ready(mark)
        click = self.click_start()
        state5 = self.s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, click)
        self.s.wait_snapshot("its display", lambda x: x["last"] == [WM_REFRESH_UI, 0], 60, state5)
        seen["waiting for the printer to leave"] = self.answers()

        mark = len(self.s.snapshots())
        self.s.printer("unplug")
        done = self.wait_shown(texts.COMPLETED, mark, pos=100, close="enabled")
        seen["completed"] = self.answers()

        self.s.printer("set", version=0x2510)
        self.s.printer("replug")
        self.wait_shown(texts.UP_TO_DATE, done + 1, close="enabled")
        seen["up to date"] = self.answers()

        refused = {"updating", "waiting for the printer to leave"}
        self.assertEqual(seen, {state: [state not in refused] * len(ENDINGS) for state in seen})
        self.assert_alive()


    def test_no_update_starts_between_the_answer_and_the_end_of_the_session(self):
        # Another program holds the shutdown screen: the session may end at
        # any moment, and a transfer started now would be cut off.
        self.s.add_printer("sim0001", model=MODEL_A, version=VERSION)
        self.start()
        self.wait_ready()
        reply = self.s.probe.command("queryend 0x0")
        self.assertNotEqual(reply.get("answer"), 0, reply)
        self.click_start()
        # Once a check after the press has answered, the printer has
        # received the two checks' requests and nothing of an update.
        self.device_change()
        self.s.wait_until_settled()
        self.assertEqual(self.s.received(), INFO_REQUEST * 2)
        self.assertNotEqual(self.s.snapshots()[-1]["message"], texts.UPDATING)

        self.session_goes_on()
        click = self.click_start()
        self.s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, click)
        self.assertEqual(self.s.received(), INFO_REQUEST * 3 + update_packets(MODEL_A, VERSION))
        self.assert_alive()


if __name__ == "__main__":
    unittest.main()
