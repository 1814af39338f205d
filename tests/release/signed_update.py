"""The signed program, run under Wine, still updates a simulated printer:
the whole image reaches the printer and the dialog ends in its completed
state. Run by check_signing.sh through tests/e2e/run.py, with the signed
copy in LMX_SIGNED_PROGRAM."""
import os
import sys
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
sys.path.insert(0, os.path.join(ROOT, "tests", "e2e"))
import texts  # noqa: E402
from e2e_case import E2ECase, INFO_REQUEST, MODEL_A, WM_SET_STATE, Session, update_packets  # noqa: E402


class SignedProgram(E2ECase):
    def setUp(self):
        self.s = Session(self.build, exe=os.environ["LMX_SIGNED_PROGRAM"], display=os.environ.get("DISPLAY"))
        self.addCleanup(self.close_session)

    def test_updates_the_printer(self):
        self.s.add_printer("sim0001", model=MODEL_A, version=0x2400)
        self.start()
        self.wait_ready()
        click = self.click_start()
        self.s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, click)
        unplug = len(self.s.snapshots())
        self.s.printer("unplug")
        self.wait_shown(texts.COMPLETED, unplug, pos=100, close="enabled", button=0)
        expected = INFO_REQUEST + INFO_REQUEST + update_packets(MODEL_A, 0x2400)
        self.assertTrue(self.s.received() == expected, "the printer did not receive exactly the update's bytes")
        self.assert_alive()


if __name__ == "__main__":
    unittest.main()
