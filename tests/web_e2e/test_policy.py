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
kind = usb_policy.UsbBlocked if sys.argv[3] == "blocked" else usb_policy.UsbPolicy
policy = kind([sys.argv[1]])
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

    def start(self, origin, ending="wait", kind="granted"):
        run = subprocess.Popen([sys.executable, "-c", RUN, origin, ending, kind], cwd=HERE, text=True,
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
            policy = json.load(f)
        if "WebUsbBlockedForUrls" in policy:
            return policy["WebUsbBlockedForUrls"]
        return policy["WebUsbAllowDevicesForUrls"][0]["urls"]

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


    def test_blocked_origins_apart_from_the_grants(self):
        # A run of an older harness rewrites the granting files whole: the
        # blocking files are a family of their own, merged the same way.
        _, granting = self.start("http://127.0.0.1:1")
        first, blocking = self.start("http://localhost:1", kind="blocked")
        _, second = self.start("http://localhost:2", kind="blocked")
        self.assertEqual(self.granted(granting), ["http://127.0.0.1:1"])
        self.assertEqual(self.granted(blocking), ["http://localhost:1", "http://localhost:2"])
        self.assertEqual(self.granted(second), ["http://localhost:1", "http://localhost:2"])
        first.kill()
        first.wait()
        _, third = self.start("http://localhost:3", kind="blocked")
        self.assertFalse(os.path.exists(blocking), "the killed run's file was not swept")
        self.assertEqual(self.granted(third), ["http://localhost:1", "http://localhost:2", "http://localhost:3"])


if __name__ == "__main__":
    unittest.main()
