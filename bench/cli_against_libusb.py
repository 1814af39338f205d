#!/usr/bin/python3
"""lmx-update update against the emulated printer, next to a minimal libusb
program that pushes the same packets through the same emulation; one run
each, and what the USB wire itself would need for the same bytes. Prints
figures; asserts nothing.

    bench/cli_against_libusb.py [build folder, default build/native]

Runs itself under umockdev-wrapper when it is not already."""
import os
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
if "libumockdev-preload" not in os.environ.get("LD_PRELOAD", ""):
    os.execvp("umockdev-wrapper", ["umockdev-wrapper", "/usr/bin/python3", os.path.abspath(__file__), *sys.argv[1:]])
sys.path.insert(0, os.path.join(SOURCE, "sim"))
import logind_mock  # noqa: E402
import usb_printer  # noqa: E402

MODEL, VERSION = usb_printer.MODEL_A, 0x2400
IMAGE = os.path.join(SOURCE, "logic", "firmware", "image_a.bin")


def time_lmx_update(bus, program):
    """Seconds from start to the line after the transfer, and to the end;
    with logind (mocked) to take its lock from, as on a desktop."""
    printer = bus.add_printer(model=MODEL, version=VERSION, restart_delay=0)
    system_bus = logind_mock.SystemBus()
    system_bus.start_logind()
    start = time.perf_counter()
    process = subprocess.Popen([program, "update"], stdout=subprocess.PIPE, text=True,
                               env=bus.program_environment(LC_ALL="C.UTF-8",
                                                           DBUS_SYSTEM_BUS_ADDRESS=system_bus.address))
    sent = None
    for line in process.stdout:
        if sent is None and line.startswith("The new firmware has been sent."):
            sent = time.perf_counter() - start
    process.wait()
    total = time.perf_counter() - start
    system_bus.close()
    if process.returncode != 0 or sent is None:
        sys.exit("lmx-update update failed (exit %d)" % process.returncode)
    return sent, total, bytes(printer.received)


def time_minimal_writer(bus, program):
    printer = bus.add_printer(model=MODEL, version=VERSION, leaves_after_update=False)
    start = time.perf_counter()
    result = subprocess.run([program, IMAGE, "%x" % MODEL, "%x" % VERSION], env=bus.program_environment(LC_ALL="C.UTF-8"))
    total = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("libusb_minimal_writer failed")
    return total, bytes(printer.received)


def wire_times(out_bytes, in_bytes):
    """Bit time of the payload bytes, and the time at the most bulk data a
    bus carries: 19 packets of 64 bytes per 1 ms frame at full speed, 13 of
    512 bytes per 125 µs micro-frame at high speed (USB 2.0, 5.8)."""
    total = out_bytes + in_bytes
    return {
        "full speed, 12 Mbit/s, bits alone": total * 8 / 12e6,
        "full speed, bulk maximum 1,216,000 B/s": total / 1216000,
        "high speed, 480 Mbit/s, bits alone": total * 8 / 480e6,
        "high speed, bulk maximum 53,248,000 B/s": total / 53248000,
    }


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "native")
    bus = usb_printer.Bus()
    sent, total, cli_bytes = time_lmx_update(bus, os.path.join(build, "cli", "lmx-update"))
    bus.clear()
    writer, writer_bytes = time_minimal_writer(bus, os.path.join(build, "bench", "libusb_minimal_writer"))
    bus.clear()
    if cli_bytes != writer_bytes:
        sys.exit("the two programs sent different bytes")
    in_bytes = 2 * (5 + 4) + 5 * 5
    print("bytes sent: %d out, %d in" % (len(cli_bytes), in_bytes))
    print("lmx-update update, start to image sent: %.1f ms (to exit: %.1f ms)" % (sent * 1e3, total * 1e3))
    print("minimal libusb writer, start to exit:    %.1f ms" % (writer * 1e3))
    print("ratio: %.2f" % (sent / writer))
    for name, seconds in wire_times(len(cli_bytes), in_bytes).items():
        print("wire, %s: %.1f ms" % (name, seconds * 1e3))


if __name__ == "__main__":
    main()
