"""A system bus of our own, with systemd-logind mocked on it when asked.

A dbus-daemon with a system bus's configuration listens in a folder of its
own; python3-dbusmock's logind template plays logind there and logs every
method call. A program started with DBUS_SYSTEM_BUS_ADDRESS set to
`address` takes its inhibitor locks from the mock instead of the machine's
logind. The mock lists the locks it holds (ListInhibitors) and drops one as
soon as the holder closes its end of the lock's pipe, so what it lists is
what the program holds at that moment.

The helpers here run under umockdev's preload in the tests; the bus and the
mock must not (they are not programs of the emulated machine), so they are
started without it.
"""
import ctypes
import os
import shutil
import signal
import subprocess
import tempfile
import time

import dbus

BUS_NAME = "org.freedesktop.login1"
OBJECT = "/org/freedesktop/login1"
MANAGER = "org.freedesktop.login1.Manager"

CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:dir=%s</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
    <allow user="*"/>
  </policy>
</busconfig>
"""
START_LIMIT = 30


def _end_with_parent():
    """A bus outlives no test run, even one that was killed: the daemon
    ends with the process that started it, and the mock with its bus."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def _plain_environment():
    env = dict(os.environ)
    for name in ("LD_PRELOAD", "UMOCKDEV_DIR"):
        env.pop(name, None)
    return env


class SystemBus:
    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="lmx-system-bus-")
        # Another user (the tests run a program as nobody) may connect too.
        os.chmod(self.folder, 0o755)
        config = os.path.join(self.folder, "system.conf")
        with open(config, "w") as f:
            f.write(CONFIG % self.folder)
        self.log = os.path.join(self.folder, "logind.log")
        self.daemon = subprocess.Popen(["dbus-daemon", "--config-file=" + config, "--nofork", "--print-address=1"],
                                       stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                                       env=_plain_environment(), preexec_fn=_end_with_parent)
        self.address = self.daemon.stdout.readline().strip()
        if not self.address:
            raise RuntimeError("dbus-daemon did not start")
        self.logind = None
        self._connection = None

    # --- logind -----------------------------------------------------------

    def start_logind(self):
        if self.logind is not None:
            return
        env = dict(_plain_environment(), DBUS_SYSTEM_BUS_ADDRESS=self.address)
        self.logind = subprocess.Popen(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "logind",
                                        "--logfile", self.log], env=env, stdout=subprocess.DEVNULL,
                                       preexec_fn=_end_with_parent)
        deadline = time.monotonic() + START_LIMIT
        while not self._bus().name_has_owner(BUS_NAME):
            if self.logind.poll() is not None or time.monotonic() > deadline:
                raise RuntimeError("the mocked logind did not start")
            time.sleep(0.05)

    def stop_logind(self):
        if self.logind is None:
            return
        self.logind.terminate()
        self.logind.wait(START_LIMIT)
        self.logind = None

    def inhibitors(self):
        """The locks logind holds now: (what, who, why, mode) each."""
        manager = dbus.Interface(self._bus().get_object(BUS_NAME, OBJECT), MANAGER)
        return [tuple(str(field) for field in lock[:4]) for lock in manager.ListInhibitors()]

    def inhibit_calls(self):
        """How many times Inhibit was called since the mock started."""
        if not os.path.exists(self.log):
            return 0
        with open(self.log) as f:
            return sum(1 for line in f if line.split(" ", 2)[1:2] == ["Inhibit"])

    def forget_calls(self):
        if os.path.exists(self.log):
            open(self.log, "w").close()

    # --- the bus ----------------------------------------------------------

    def _bus(self):
        if self._connection is None:
            self._connection = dbus.bus.BusConnection(self.address)
        return self._connection

    def close(self):
        self.stop_logind()
        if self._connection is not None:
            self._connection.close()
            self._connection = None
        self.daemon.terminate()
        self.daemon.wait(START_LIMIT)
        self.daemon.stdout.close()
        shutil.rmtree(self.folder, ignore_errors=True)
