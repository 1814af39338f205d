"""The simulator's own contract, which every other end-to-end test rests
on: the replacement DLLs answer as Windows does (the record sizes of the
process's architecture, the size query, the error codes), enumerate what the printer process has plugged in,
and carry transfers over the device handle."""
import json
import os
import subprocess
import unittest

import texts
from e2e_case import E2ECase, MODEL_A, WM_CHECK_RESULT, WM_DEVICECHANGE
from wine import ARCH_FACTS

ERROR_INSUFFICIENT_BUFFER, ERROR_INVALID_USER_BUFFER, ERROR_NO_MORE_ITEMS = 122, 1784, 259
ERROR_INVALID_PARAMETER, ERROR_IO_PENDING, WAIT_TIMEOUT = 87, 997, 258
PATH = "\\\\?\\usb#vid_4c5a&pid_0e17#sim0001"


class SimulatorContract(E2ECase):
    maxDiff = None

    def observe(self):
        exe = os.path.join(self.s.build, "tests", "e2e", "sim_contract.exe")
        command, env = self.s.wine(exe, WINEDLLOVERRIDES="setupapi,winusb=n,b")
        done = subprocess.run(command, env=env, capture_output=True, timeout=60)
        # What it printed says where it stopped: without it a failure under
        # load cannot be told from the next one.
        if done.returncode != 0:
            self.fail(f"sim_contract.exe ended with {done.returncode}; stdout: {done.stdout!r}; stderr: {done.stderr[-2000:]!r}")
        return json.loads(done.stdout)

    def test_dlls_answer_as_windows_does(self):
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400, pipes="81:2,02:2,83:3")
        self.s.add_printer("decoy", path="\\\\?\\USB#VID_4C5A&PID_0E17#DECOY")
        seen = self.observe()
        expected = {
            "simulator": 1, "count": 2,
            "interface_data_size": ARCH_FACTS[self.s.arch]["interface_data_size"],
            "detail_fixed_size": ARCH_FACTS[self.s.arch]["detail_fixed_size"],
            "enum_bad_size_ok": 0, "enum_bad_size_error": ERROR_INVALID_USER_BUFFER,
            "enum_past_end_ok": 0, "enum_past_end_error": ERROR_NO_MORE_ITEMS,
            "size_query_ok": 0, "size_query_error": ERROR_INSUFFICIENT_BUFFER, "required": 4 + 2 * (len(PATH) + 1),
            "fetch_bad_size_ok": 0, "fetch_bad_size_error": ERROR_INVALID_USER_BUFFER,
            "fetch_too_small_ok": 0, "fetch_too_small_error": ERROR_INSUFFICIENT_BUFFER,
            "fetch_ok": 1, "path": PATH, "opened": 1, "initialize_ok": 1,
            "alt1_ok": 0, "settings_ok": 1, "endpoints": 3, "pipes": [[2, 0x81], [2, 0x02], [3, 0x83]],
            "pipe_past_end_ok": 0, "pipe_past_end_error": ERROR_NO_MORE_ITEMS,
            "write_on_in_pipe_ok": 0, "write_on_in_pipe_error": ERROR_INVALID_PARAMETER,
            "read_on_out_pipe_ok": 0, "read_on_out_pipe_error": ERROR_INVALID_PARAMETER,
            "read_ok": 0, "read_error": ERROR_IO_PENDING, "wait_before_request": WAIT_TIMEOUT,
            "request_written": 5, "reply_count": 9, "reply": "1b4900000401802400",
            "free_ok": 1, "free_again_ok": 0, "destroy_ok": 1, "destroy_again_ok": 0,
        }
        self.assertEqual({k: seen.get(k) for k in expected}, expected)

    def test_leaving_after_a_reply(self):
        # Off the bus and the broadcast handled before the reply goes out;
        # the reply must still reach the host, and the pty may go only once
        # the host has closed the device.
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400, leave_after_reply=1)
        seen = self.observe()
        self.assertEqual((seen["count"], seen["reply_count"], seen["reply"]), (1, 9, "1b4900000401802400"))

        def steps():
            events = [e for e in self.s.printer_events() if e["event"] != "packet"]
            return events if events[-1]["event"] == "unplug" else None
        events = self.s.wait_for("the printer to leave", steps, 60)
        self.assertEqual([e["event"] for e in events], ["plug", "leaving", "broadcast", "reply", "left", "unplug"])
        self.assertEqual(events[2]["status"], 0, "a window did not handle the broadcast")
        self.assertEqual(events[4]["why"], "the host closed the device")
        self.assertEqual(self.observe()["count"], 0)
        self.assertFalse(os.path.lexists(os.path.join(self.s.prefix, "dosdevices", PATH[4:])))

    def test_a_serial_number_names_the_device_path(self):
        # Windows names a device by its serial number where it has one.
        self.s.add_printer("sim0001", behaviour="with-serial")
        self.assertEqual(self.observe()["path"], "\\\\?\\usb#vid_4c5a&pid_0e17#LMXA20-0001")

    def test_a_printer_held_elsewhere_is_listed_but_does_not_open(self):
        self.s.add_printer("sim0001", held_elsewhere=True)
        seen = self.observe()
        self.assertEqual((seen["count"], seen["path"], seen["opened"]), (1, PATH, 0))
        self.s.printer("set", held_elsewhere=False)
        self.assertEqual(self.observe()["opened"], 1)

    def test_plug_and_unplug_are_announced_by_a_burst(self):
        self.s.add_printer("sim0001", burst=3)
        self.start()
        for command in ("unplug", "replug"):
            mark = len(self.s.snapshots())
            self.s.printer(command)
            self.s.wait_until_settled()
            with open(os.path.join(self.s.work, "printer", "broadcast.log"), errors="replace") as log:
                lines = log.read().splitlines()
            self.assertTrue(lines and lines[-1].startswith("3 changes; 0 times"), lines[-3:])
            changes = [x for x in self.s.snapshots()[mark:] if x["last"][0] == WM_DEVICECHANGE]
            self.assertTrue(changes, f"{command}: the dialog handled no change")
        self.assert_alive()

    def test_enumeration_follows_plug_and_unplug(self):
        self.s.add_printer("sim0001")
        self.assertEqual(self.observe()["count"], 1)
        self.s.printer("unplug", broadcast=False)
        seen = self.observe()
        self.assertEqual((seen["count"], seen["enum_past_end_error"]), (0, ERROR_NO_MORE_ITEMS))
        self.s.printer("replug", broadcast=False)
        self.assertEqual(self.observe()["path"], PATH)

    def test_agent_records_the_first_check_however_late_its_thread_runs(self):
        # On a loaded machine the agent's own thread may first run after the
        # dialog has handled the first check's reports; the records must
        # hold them all the same, or a test waits for them in vain.
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400)
        self.start(LMX_SIM_AGENT_LATE_MS="3000")
        _, shown = self.wait_result(timeout=20)
        self.assertEqual((shown["message"], shown["button"]), (texts.READY, 1))
        reports = [x["last"] for x in self.s.snapshots() if x["last"][0] == WM_CHECK_RESULT]
        self.assertEqual(reports[0], [WM_CHECK_RESULT, 1], "the first check's 'checking' was not recorded")


if __name__ == "__main__":
    unittest.main()
