#!/usr/bin/python3
"""Records a terminal session of lmx-update against emulated printers: an
LMX-A20 on an old firmware alone (a check, then an update), then three
printers, two of them on a hub (list, a refused update, a check of one
chosen by its port path, update --all). Prints it, or with --into FILE...
puts it into each file between its markers: the whole session between the
"lmx-update session" markers (docs/lmx-update.md), the one printer's update
alone between the "lmx-update update session" markers (README.md). The
program's output is not a terminal here, so the progress shows as plain
lines. logind is mocked on a system bus of the script's own, as a desktop's
would hold sleep off.

    tools/record_linux_session.py [--build build/native] [--into README.md docs/lmx-update.md]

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

WHOLE = "lmx-update session"
UPDATE = "lmx-update update session"


def markers(name):
    return ("<!-- %s: begin (tools/record_linux_session.py writes what follows) -->" % name,
            "<!-- %s: end -->" % name)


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
    """The whole session, and the one printer's update alone."""
    bus = usb_printer.Bus()
    system_bus = logind_mock.SystemBus()
    system_bus.start_logind()
    try:
        bus.add_printer(model=usb_printer.MODEL_A, version=0x2400)
        lines = [run(program, bus, system_bus, command) for command in ("check", "update")]
        update = lines[-1]
        bus.clear()
        lines.append("$ # three printers: one at port 1-1, two on a hub at port 1-2\n")
        for port, serial, model, version in RACK:
            bus.add_printer(port=port, serial=serial, model=model, version=version)
        lines += [run(program, bus, system_bus, command)
                  for command in ("list", "update", "check --device 1-2.1", "update --all")]
        bus.clear()
    finally:
        system_bus.close()
    return {WHOLE: "".join(lines), UPDATE: update}


def between_markers(document, name, text):
    begin, end = markers(name)
    head, rest = document.split(begin, 1)
    _, tail = rest.split(end, 1)
    return head + begin + "\n```\n" + text + "```\n" + end + tail


def into_file(path, texts):
    with open(path, encoding="utf-8") as f:
        document = f.read()
    present = [name for name in texts if all(marker in document for marker in markers(name))]
    if not present:
        sys.exit("%s has no session markers" % path)
    for name in present:
        document = between_markers(document, name, texts[name])
    with open(path, "w", encoding="utf-8") as f:
        f.write(document)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(SOURCE, "build", "native"))
    parser.add_argument("--into", nargs="+", default=[], metavar="FILE")
    parser.add_argument("--readme", action="append", default=[], metavar="FILE", help="the same as --into FILE")
    args = parser.parse_args()
    texts = session(os.path.join(args.build, "cli", "lmx-update"))
    files = args.into + args.readme
    for path in files:
        into_file(path, texts)
    if not files:
        sys.stdout.write(texts[WHOLE])


if __name__ == "__main__":
    main()
