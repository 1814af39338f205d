"""Actions that must run however this process ends: at a normal exit, after
an exception, and on SIGTERM, SIGINT or SIGHUP (CTest, a user's Ctrl-C, a
closed terminal). Run once each, the latest registered first."""
import atexit
import os
import signal

_actions = []


def run_all():
    while _actions:
        action = _actions.pop()
        try:
            action()
        except Exception:  # one failed cleanup must not keep the others from running
            pass


def _on_signal(number, frame):
    run_all()
    signal.signal(number, signal.SIG_DFL)
    os.kill(os.getpid(), number)


def on_exit(action):
    if not _actions:
        for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            signal.signal(number, _on_signal)
    _actions.append(action)


atexit.register(run_all)
