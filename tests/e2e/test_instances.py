"""Process-level behaviour: one instance at a time, the program ends when
closed (also while a task hangs), and DLLs planted beside the program are
never loaded."""
import os
import shutil
import subprocess
import unittest
from unittest import mock

import texts
from e2e_case import E2ECase, MODEL_A


class Instances(E2ECase):
    def test_second_instance_ends_by_itself(self):
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400)
        self.start()
        self.wait_ready()
        second = self.s.start_updater(agent=False)
        try:
            second.wait(timeout=60)
        except subprocess.TimeoutExpired:
            self.fail("the second instance is still running")
        state = self.s.ui()
        self.assertEqual((state["dialogs"], state["message"], state["button"]), (1, texts.READY, 1))
        self.assert_alive()

    def close_and_wait_for_the_end(self, timeout):
        """Sends Close; returns the program's exit status once it has ended."""
        self.assertEqual(self.s.probe.command("close").get("done"), 1)
        try:
            status = self.s.updaters[0].wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.fail("the program is still running after Close")
        self.assertEqual(self.s.ui().get("found"), 0)
        self.assert_no_crash()
        return status

    def test_close_ends_the_program(self):
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2510)
        self.start()
        self.wait_shown(texts.UP_TO_DATE, close="enabled")
        self.assertEqual(self.close_and_wait_for_the_end(60), 0)

    def test_close_while_the_check_never_ends(self):
        # The printer takes the check's request and never answers: the task
        # waits in its read for good. The dialog gives its tasks 30 s; then
        # the program must end by itself, as after any Close.
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400, hang_after=0)
        self.start()
        self.wait_shown(texts.CHECKING, close="enabled")
        self.s.wait_for("the check's request", lambda: self.s.packets(), 60)
        self.assertEqual(self.close_and_wait_for_the_end(90), 0)
        # The task was still waiting when the program ended.
        self.assertEqual([p["code"] for p in self.s.packets()], ["1b49"])
        self.assertEqual(self.s.printer_events()[-1]["event"], "silent")

    def test_dlls_beside_the_program_are_ignored(self):
        planted = os.path.join(self.s.build, "sim", "planted", "winusb.dll")
        for name in ("winusb.dll", "setupapi.dll", "version.dll"):
            shutil.copy2(planted, os.path.join(self.s.app_dir, name))
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400)
        mark = os.path.join(self.s.state_dir, "planted-dll-loaded")
        self.start()
        self.s.wait_for("the check, or a planted DLL loaded",
                        lambda: os.path.exists(mark) or self.s.ui()["button"] == 1, 60)
        self.assertFalse(os.path.exists(mark), "a DLL beside the program was loaded")
        self.wait_ready()
        self.assertEqual(self.s.ui()["version"], "Version 2.00")
        self.assert_alive()

    def test_a_dll_loaded_by_name_after_start_up_is_not_taken_from_beside_the_program(self):
        # Windows' own components load DLLs by their bare name long after
        # start-up (theming; on Windows 7 the crypto family, cryptsp.dll among
        # them). The agent inside the program does the same, once the dialog
        # shows, with a copy planted beside the program.
        name = "cryptsp.dll"
        planted = os.path.join(self.s.build, "sim", "planted", "winusb.dll")
        shutil.copy2(planted, os.path.join(self.s.app_dir, name))
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400)
        mark = os.path.join(self.s.state_dir, "planted-dll-loaded")
        result = os.path.join(self.s.state_dir, "agent-load.txt")
        with mock.patch.dict(os.environ, {"LMX_SIM_AGENT_LOAD": name}):
            self.start()
        self.s.wait_for("the agent's load", lambda: os.path.exists(result) and os.path.getsize(result) > 0, 60)
        with open(result) as f:
            line = f.read().strip()
        self.assertFalse(line.startswith("already"), f"{name} was loaded before, so this proves nothing: {line}")
        self.assertFalse(os.path.exists(mark), f"the {name} beside the program was loaded: {line}")
        # Wine may take its builtin DLL for a copy it found beside the
        # program, under that copy's path: the path says where the search went.
        self.assertTrue(line.lower().startswith("loaded c:\\windows\\system32\\" + name), line)
        self.wait_ready()
        self.assert_alive()


if __name__ == "__main__":
    unittest.main()
