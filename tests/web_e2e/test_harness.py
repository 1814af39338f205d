"""The ground the browser tests stand on: under umockdev's preload, a
process whose threads keep opening and stat-ing files can fork children that
start (Chromium forks its helpers so). Without the fork guard a few children
in a hundred hung for good in their first open() here (one in two from a C
program, whose threads spend longer inside the preload's lock)."""
import os
import signal
import threading
import time
import unittest
import warnings

import web_case  # noqa: F401 (puts sim/ on the path)
import fork_guard  # noqa: E402

CHILDREN = 200


class ForkUnderThePreload(unittest.TestCase):
    def test_children_forked_beside_busy_threads_start(self):
        fork_guard.install()
        stop = threading.Event()

        def stat_files():
            while not stop.is_set():
                os.stat("/usr/lib")

        threads = [threading.Thread(target=stat_files, daemon=True) for _ in range(2)]
        for thread in threads:
            thread.start()
        hung = 0
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", DeprecationWarning)  # fork with threads: the very case
                for _ in range(CHILDREN):
                    pid = os.fork()
                    if pid == 0:
                        os._exit(0 if os.open("/dev/null", os.O_RDONLY) >= 0 else 1)
                    hung += not self.ended(pid)
        finally:
            stop.set()
            for thread in threads:
                thread.join()
        self.assertEqual(hung, 0, "%d of %d children hung after fork" % (hung, CHILDREN))

    @staticmethod
    def ended(pid, limit=2):
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            if os.waitpid(pid, os.WNOHANG)[0] == pid:
                return True
            time.sleep(0.005)
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        return False


if __name__ == "__main__":
    unittest.main()
