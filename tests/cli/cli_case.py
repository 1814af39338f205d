"""What every lmx-update test shares: an emulated bus of its own, the real
program run against it, and the bytes a correct update sends."""
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(SOURCE, "sim"))

import logind_mock  # noqa: E402
import usb_printer  # noqa: E402
from usb_printer import CMD_BEGIN, CMD_DATA, CMD_INFO, MODEL_A, MODEL_B  # noqa: E402,F401

PROGRAM = os.environ.get("LMX_UPDATE", os.path.join(SOURCE, "build", "native", "cli", "lmx-update"))
# Bounds a run that should end by itself; generous for a loaded 2-core
# machine and the sanitizers, since a passing run takes well under a second.
RUN_LIMIT = 30

EXIT_OK, EXIT_UPDATE_NEEDED, EXIT_USAGE, EXIT_NO_PRINTER = 0, 1, 2, 3
EXIT_SEVERAL_PRINTERS, EXIT_PERMISSION_DENIED, EXIT_FAILED = 4, 5, 6

INFO_REQUEST = b"\x1b\x49\x00\x00\x00"
CHUNK = 0xFFFF


def image(model):
    name = {MODEL_A: "image_a.bin", MODEL_B: "image_b.bin"}[model]
    with open(os.path.join(SOURCE, "logic", "firmware", name), "rb") as f:
        return f.read()


def update_packets(model, version):
    """Begin packet and data packets of a whole update, byte for byte."""
    data = image(model)
    begin = model.to_bytes(2, "big") + version.to_bytes(2, "big") + bytes(4) + len(data).to_bytes(4, "big")
    stream = CMD_BEGIN + b"\x01" + len(begin).to_bytes(2, "big") + begin
    for at in range(0, len(data), CHUNK):
        chunk = data[at:at + CHUNK]
        stream += CMD_DATA + b"\x01" + len(chunk).to_bytes(2, "big") + chunk
    return stream


def packet_ends(stream):
    """Offsets at which each packet of a stream ends."""
    ends, at = [], 0
    while at < len(stream):
        at += 5 + int.from_bytes(stream[at + 3:at + 5], "big")
        ends.append(at)
    return ends


class Run:
    def __init__(self, code, out, err):
        self.code, self.out, self.err = code, out, err

    def __repr__(self):
        return "exit %s\n--- stdout\n%s--- stderr\n%s" % (self.code, self.out, self.err)


_BUS = None
_SYSTEM_BUS = None


def emulated_bus():
    """The process's one bus, emptied."""
    global _BUS
    if _BUS is None:
        _BUS = usb_printer.Bus()
    _BUS.clear()
    return _BUS


def system_bus():
    """The process's one system bus, with logind mocked on it and its call
    log emptied: no test takes a lock from the machine's own logind."""
    global _SYSTEM_BUS
    if _SYSTEM_BUS is None:
        _SYSTEM_BUS = logind_mock.SystemBus()
        unittest.addModuleCleanup(_SYSTEM_BUS.close)
    _SYSTEM_BUS.start_logind()
    _SYSTEM_BUS.forget_calls()
    return _SYSTEM_BUS


class CliCase(unittest.TestCase):
    def setUp(self):
        self.bus = emulated_bus()
        self.system_bus = system_bus()

    def tearDown(self):
        self.bus.clear()

    def environment(self, language="C.UTF-8", **extra):
        """English unless a test asks for another language, whatever the
        locale of the machine running the tests."""
        env = self.bus.program_environment(LC_ALL=language, DBUS_SYSTEM_BUS_ADDRESS=self.system_bus.address)
        env.update(extra)
        env.pop("LANGUAGE", None)
        return env

    def run_program(self, *args, limit=RUN_LIMIT, language="C.UTF-8", preexec_fn=None, **extra):
        result = subprocess.run([PROGRAM, *args], capture_output=True, text=True, timeout=limit,
                                env=self.environment(language, **extra), preexec_fn=preexec_fn)
        return Run(result.returncode, result.stdout, result.stderr)

    def start_program(self, *args, **extra):
        """A run to interact with; its stderr goes to a file that can be
        read while it runs (errors_so_far)."""
        errors = tempfile.TemporaryFile(mode="w+")
        self.addCleanup(errors.close)
        process = subprocess.Popen([PROGRAM, *args], stdout=subprocess.PIPE, stderr=errors, text=True,
                                   env=self.environment(**extra))
        process.errors = errors
        return process

    def errors_so_far(self, process):
        process.errors.seek(0)
        return process.errors.read()

    def finish(self, process, limit=RUN_LIMIT):
        try:
            out, _ = process.communicate(timeout=limit)
        except subprocess.TimeoutExpired:
            process.kill()
            out, _ = process.communicate()
            self.fail("lmx-update did not end:\n%s" % Run(None, out, self.errors_so_far(process)))
        return Run(process.returncode, out, self.errors_so_far(process))

    def wait_until(self, what, condition, limit=RUN_LIMIT):
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                self.fail("gave up waiting for " + what)
            time.sleep(0.01)

    def interrupt(self, process):
        process.send_signal(signal.SIGINT)

    def assertFailureLine(self, run, code, *parts):
        """The exit code, and one line on stderr that names the cause."""
        self.assertEqual(run.code, code, run)
        lines = [line for line in run.err.splitlines() if line.startswith("lmx-update:")]
        self.assertEqual(len(lines), 1, run)
        for part in parts:
            self.assertIn(part, lines[0], run)
