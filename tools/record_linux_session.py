#!/usr/bin/python3
"""Records a terminal session of lmx-update against emulated printers: an
LMX-A20 on an old firmware alone (a check, then an update), then three
printers, two of them on a hub (list, a refused update, a check of one
chosen by its port path, update --all). Prints it, or with --readme FILE
puts it between the file's two session markers. The program's output is not
a terminal here, so the progress shows as plain lines. logind is mocked on
a system bus of the script's own, as a desktop's would hold sleep off.

    tools/record_linux_session.py [--build build/native] [--readme README.md]

Runs itself under umockdev-wrapper when it is not already."""
import argparse
import os
import subprocess
import sys

SOURCE = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
if "libumockdev-preload" not in os.environ.get("LD_PRELOAD", ""):
    os.execvp("umockdev-wrapper", ["umockdev-wrapper", "/usr/bin/python3", os.path.abspath(__file__), *sys.argv[1:]])
sys.path.insert(0, os.path.join(SOURCE, "sim"))
import logind_mock  # noqa: E402
import usb_printer  # noqa: E402

BEGIN = "<!-- lmx-update session: begin (tools/record_linux_session.py writes what follows) -->"
END = "<!-- lmx-update session: end -->"


# port path, serial number, model, firmware version
RACK = [
    ("1-1", "LMX0001", usb_printer.MODEL_A, 0x2400),
    ("1-2.1", "LMX0002", usb_printer.MODEL_B, 0x18D0),
    ("1-2.2", "LMX0003", usb_printer.MODEL_A, 0x2510),
]


def run(program, bus, system_bus, command):
    result = subprocess.run([program, *command.split()], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            text=True, timeout=60,
                            env=bus.program_environment(LC_ALL="C.UTF-8", DBUS_SYSTEM_BUS_ADDRESS=system_bus.address))
    return "$ lmx-update %s\n%s$ echo $?\n%d\n" % (command, result.stdout, result.returncode)


def session(program):
    bus = usb_printer.Bus()
    system_bus = logind_mock.SystemBus()
    system_bus.start_logind()
    try:
        bus.add_printer(model=usb_printer.MODEL_A, version=0x2400)
        lines = [run(program, bus, system_bus, command) for command in ("check", "update")]
        bus.clear()
        lines.append("$ # three printers: one at port 1-1, two on a hub at port 1-2\n")
        for port, serial, model, version in RACK:
            bus.add_printer(port=port, serial=serial, model=model, version=version)
        lines += [run(program, bus, system_bus, command)
                  for command in ("list", "update", "check --device 1-2.1", "update --all")]
        bus.clear()
    finally:
        system_bus.close()
    return "".join(lines)


def into_readme(path, text):
    with open(path, encoding="utf-8") as f:
        readme = f.read()
    if BEGIN not in readme or END not in readme:
        sys.exit("%s has no session markers" % path)
    head, rest = readme.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    with open(path, "w", encoding="utf-8") as f:
        f.write(head + BEGIN + "\n```\n" + text + "```\n" + END + tail)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "native"))
    parser.add_argument("--readme")
    args = parser.parse_args()
    text = session(os.path.join(args.build, "cli", "lmx-update"))
    if args.readme:
        into_readme(args.readme, text)
    else:
        sys.stdout.write(text)


if __name__ == "__main__":
    main()
