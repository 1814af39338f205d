"""The USB policy file of a test run: gone however the run ends, swept when a
run was killed outright, and holding every live run's origin so runs side by
side keep their grants. In a folder of its own, with no browser."""
import json
import os
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
RUN = """
import signal, sys, usb_policy
policy = usb_policy.UsbPolicy([sys.argv[1]])
print(policy.path, flush=True)
if sys.argv[2] == "fail":
    raise RuntimeError("a failing test run")
signal.pause()
"""


class PolicyFile(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="lmx-policy-")
        self.runs = []

    def tearDown(self):
        for run in self.runs:
            if run.poll() is None:
                run.kill()
            run.wait()
            run.stdout.close()
        for name in os.listdir(self.folder):
            os.remove(os.path.join(self.folder, name))
        os.rmdir(self.folder)

    def start(self, origin, ending="wait"):
        run = subprocess.Popen([sys.executable, "-c", RUN, origin, ending], cwd=HERE, text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, LMX_CHROMIUM_POLICY_DIR=self.folder))
        self.runs.append(run)
        path = run.stdout.readline().strip()
        # A failing run may have removed its file already; it wrote it
        # before it said where.
        self.assertTrue(path.startswith(self.folder))
        if ending == "wait":
            self.assertTrue(os.path.isfile(path), "no policy file from the run")
        return run, path

    def granted(self, path):
        with open(path) as f:
            return json.load(f)["WebUsbAllowDevicesForUrls"][0]["urls"]

    def test_removed_however_the_run_ends(self):
        for ending in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, "fail"):
            with self.subTest(ending=ending):
                run, path = self.start("http://127.0.0.1:1", "fail" if ending == "fail" else "wait")
                if ending != "fail":
                    run.send_signal(ending)
                run.wait(10)
                self.assertFalse(os.path.exists(path))

    def test_file_of_a_killed_run_swept_by_the_next(self):
        killed, stale = self.start("http://127.0.0.1:1")
        killed.kill()
        killed.wait()
        self.assertTrue(os.path.exists(stale))
        _, fresh = self.start("http://127.0.0.1:2")
        self.assertFalse(os.path.exists(stale))
        self.assertEqual(self.granted(fresh), ["http://127.0.0.1:2"])

    def test_runs_side_by_side_grant_each_other(self):
        first, first_path = self.start("http://127.0.0.1:1")
        _, second_path = self.start("http://127.0.0.1:2")
        both = ["http://127.0.0.1:1", "http://127.0.0.1:2"]
        self.assertEqual(self.granted(first_path), both)
        self.assertEqual(self.granted(second_path), both)
        first.terminate()
        first.wait(10)
        self.assertEqual(os.listdir(self.folder), [os.path.basename(second_path)])
        self.assertEqual(self.granted(second_path), both)


if __name__ == "__main__":
    unittest.main()
