#!/usr/bin/python3
"""Records a terminal session of lmx-update against an emulated LMX-A20 on an
old firmware: a check, then an update. Prints it, or with --readme FILE puts
it between the file's two session markers. The program's output is not a
terminal here, so the progress shows as plain lines.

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
import usb_printer  # noqa: E402

BEGIN = "<!-- lmx-update session: begin (tools/record_linux_session.py writes what follows) -->"
END = "<!-- lmx-update session: end -->"


def session(program):
    bus = usb_printer.Bus()
    bus.add_printer(model=usb_printer.MODEL_A, version=0x2400)
    lines = []
    for command in ("check", "update"):
        result = subprocess.run([program, command], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                env=bus.program_environment(LC_ALL="C.UTF-8"), timeout=60)
        lines.append("$ lmx-update %s\n%s$ echo $?\n%d\n" % (command, result.stdout, result.returncode))
    bus.clear()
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
