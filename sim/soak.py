#!/usr/bin/env python3
"""A soak of the real updater under Wine: one process of it, a simulated
LMX-A20, many device-list changes (each one a check) and then many updates
in a row, the printer leaving the bus and coming back between them. It
measures and prints; it asserts nothing about the figures.

The figures come from inside the updater's process (the agent of
sim/ui_agent.c, asked through the probe): its handles, its threads, its
private memory and its working set (under Wine: its resident and swapped
anonymous memory); beside them the same process as Linux sees it (/proc:
open descriptors, threads). Taken at the start, every 100 changes, after
the first update and every 5th, and at the end, each time once the dialog
has settled.

Usage: soak.py <Windows build folder> [--changes 1000] [--updates 20]
               [--markdown FILE]
"""
import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from session import Session, Timeout, WM_APP  # noqa: E402

WM_REFRESH_UI, WM_CHECK_RESULT, WM_SET_STATE = WM_APP + 1, WM_APP + 2, WM_APP + 4
CHECK_CHECKING, CHECK_UPDATE_NEEDED, CHECK_UP_TO_DATE = 1, 2, 3
STATE_WAIT_DISCONNECT = 5
MODEL_A, OLD, CURRENT = 0x0180, 0x2400, 0x2510
SETTLE_S = 0.5


class Records:
    """The agent's records, read as they grow (the whole file would be read
    thousands of times otherwise)."""

    def __init__(self, session):
        self.session = session
        self.items = []
        self.offset = 0
        self.pending = b""

    def poll(self):
        try:
            with open(self.session.agent_path, "rb") as f:
                f.seek(self.offset)
                data = f.read()
        except FileNotFoundError:
            return
        self.offset += len(data)
        *complete, self.pending = (self.pending + data).split(b"\n")
        self.items += [json.loads(line) for line in complete]

    def wait(self, what, predicate, after, timeout=60.0):
        """The first record from index after on that satisfies predicate."""
        deadline = time.monotonic() + timeout
        while True:
            self.poll()
            for i in range(after, len(self.items)):
                if predicate(self.items[i]):
                    return i, self.items[i]
            after = len(self.items)
            if self.session.updaters[0].poll() is not None:
                raise AssertionError(f"the updater ended while waiting for {what}")
            if time.monotonic() > deadline:
                raise Timeout(f"timed out waiting for {what}; last record: {self.items[-1:]}")
            time.sleep(0.005)


def is_answer(record):
    return record["last"][0] == WM_CHECK_RESULT and record["last"][1] != CHECK_CHECKING and record["by"] == "message"


class Soak:
    def __init__(self, session):
        self.s = session
        self.records = Records(session)
        self.resources = os.path.join(session.state_dir, "resources.jsonl")
        self.rows = []
        self.changes = 0
        self.updates = 0

    def start(self):
        self.s.add_printer("sim0001", model=MODEL_A, version=CURRENT)
        self.s.start_updater(LMX_SIM_AGENT_RESOURCES="C:\\lmxsim\\resources.jsonl")
        self.records.wait("the first check's answer", is_answer, 0)

    def check_after_change(self, version):
        """One device-list change with the printer answering version; waits
        for the check's answer and returns it."""
        self.s.printer("set", version=version)
        self.records.poll()
        mark = len(self.records.items)
        # Straight to the dialog: the soak waits for every answer, so no
        # check runs here, and the session's own wait for that would read
        # the whole record file a thousand times.
        reply = self.s.probe.command("change")
        if reply.get("done") != 1:
            raise AssertionError(f"the dialog did not handle the device-list change: {reply}")
        self.changes += 1
        return self.records.wait(f"the answer of check {self.changes}", is_answer, mark)[1]["last"][1]

    def update_once(self):
        """Update, wait for the printer to leave, then it comes back with
        the old firmware and is found in need of the update again."""
        # The rest of the replug's burst of device-list changes, and the
        # checks it brings, go first: a check would disable the button.
        self.s.wait_until_settled()
        self.records.poll()
        mark = len(self.records.items)
        reply = self.s.probe.command("click")
        if reply.get("done") != 1:
            raise AssertionError(f"the start button could not be pressed: {reply}")
        i, _ = self.records.wait("the update's outcome", lambda x: x["last"] == [WM_SET_STATE, STATE_WAIT_DISCONNECT],
                                 mark)
        i, _ = self.records.wait("waiting for the printer to leave", lambda x: x["last"] == [WM_REFRESH_UI, 0], i)
        self.s.printer("unplug")  # with the system's device-list change
        i, _ = self.records.wait("the completed update", lambda x: x["pos"] == 100 and x["close"] == "enabled", i)
        self.s.printer("set", version=OLD)
        self.s.printer("replug")
        self.records.wait("the returning printer's check",
                          lambda x: is_answer(x) and x["last"][1] == CHECK_UPDATE_NEEDED and x["button"] == 1, i)
        self.updates += 1
        self.changes += 2

    def measure(self, label):
        time.sleep(SETTLE_S)  # lets a finished check's thread end
        before = self.line_count()
        reply = self.s.probe.command("measure")
        if reply.get("answer") != 1:
            raise AssertionError(f"the agent did not measure: {reply}")
        with open(self.resources) as f:
            lines = f.read().splitlines()
        if len(lines) != before + 1:
            raise AssertionError("the agent wrote no resources record")
        row = dict(json.loads(lines[-1]), label=label, changes=self.changes, updates=self.updates)
        row.update(self.linux_view())
        self.rows.append(row)
        print(format_row(row), flush=True)

    def line_count(self):
        try:
            with open(self.resources) as f:
                return len(f.read().splitlines())
        except FileNotFoundError:
            return 0

    def linux_view(self):
        """The same process as Linux sees it: the loader execs in place, so
        the pid Python started is the updater's."""
        pid = self.s.updaters[0].pid
        status = {}
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                key, _, value = line.partition(":")
                status[key] = value.strip()
        return {"linux_fds": len(os.listdir(f"/proc/{pid}/fd")), "linux_threads": int(status["Threads"])}


COLUMNS = [("label", "when", "{}"), ("changes", "changes", "{:,}"), ("updates", "updates", "{}"),
           ("handles", "handles", "{}"), ("threads", "threads", "{}"), ("private", "private KiB", "{:,.0f}"),
           ("working_set", "working set KiB", "{:,.0f}"), ("linux_fds", "Linux: descriptors", "{}"),
           ("linux_threads", "Linux: threads", "{}")]


def format_row(row):
    values = []
    for key, _, fmt in COLUMNS:
        value = row[key]
        if key in ("private", "working_set"):
            value = value / 1024
        values.append(fmt.format(value))
    return "| " + " | ".join(values) + " |"


def table(rows):
    head = "| " + " | ".join(title for _, title, _ in COLUMNS) + " |"
    rule = "|" + "|".join("---" for _ in COLUMNS) + "|"
    return "\n".join([head, rule] + [format_row(r) for r in rows])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", help="a Windows build folder (build/windows or build/windows-x64)")
    parser.add_argument("--changes", type=int, default=1000, help="device-list changes, each a check")
    parser.add_argument("--updates", type=int, default=20, help="updates in a row")
    parser.add_argument("--markdown", help="also write the table to this file")
    args = parser.parse_args()
    started = time.monotonic()
    with Session(args.build, display=os.environ.get("DISPLAY")) as s:
        soak = Soak(s)
        soak.start()
        print(table([]), flush=True)
        soak.measure("start")
        for n in range(1, args.changes + 1):
            # Alternating answers: each check changes what the dialog shows.
            expected = CHECK_UPDATE_NEEDED if n % 2 else CHECK_UP_TO_DATE
            answer = soak.check_after_change(OLD if n % 2 else CURRENT)
            if answer != expected:
                raise AssertionError(f"check {n} answered {answer}, not {expected}")
            if n % 100 == 0:
                soak.measure(f"after {n} checks")
        if args.updates and args.changes % 2 == 0:
            soak.check_after_change(OLD)  # the update needs a printer found in need of it
        for n in range(1, args.updates + 1):
            soak.update_once()
            if n == 1 or n % 5 == 0:
                soak.measure(f"after {n} update{'s' if n > 1 else ''}")
        soak.measure("end")
        errors = s.updater_errors()
    print(f"\nsoak: {args.changes} checks and {args.updates} updates in one process ({s.arch}), "
          f"{time.monotonic() - started:.0f} s; crashes reported: {len(errors)}")
    if args.markdown:
        with open(args.markdown, "w") as f:
            f.write(table(soak.rows) + "\n")


if __name__ == "__main__":
    main()
