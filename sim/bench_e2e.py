#!/usr/bin/env python3
"""End-to-end figures of the real updater under Wine, each a ratio measured
in one run (nothing here asserts a time):

1. update: the wall time from the click to "waiting for disconnect" against
   a printer that answers at once, divided by the time link_probe.exe (a
   minimal writer on the same SetupAPI/WinUSB path) takes to push the same
   packets through the same simulated printer;
2. start-up: process start to the first check result, against a bare Win32
   dialog program started the same way (start to its dialog being up);
3. size: the .exe's bytes against the bytes it must carry (two images and
   the icon);
4. memory: peak resident memory of the updater's process during an update
   against its resident memory at idle (from /proc: VmRSS, VmHWM).

Usage: bench_e2e.py <Windows build folder> [--runs N] [--write docs/performance.md]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from session import Session, WM_APP  # noqa: E402

WM_REFRESH_UI, WM_CHECK_RESULT, WM_SET_STATE = WM_APP + 1, WM_APP + 2, WM_APP + 4
READY_START = "ファームウェアのアップデートを開始します。"
COMPLETED_START = "ファームウェアのアップデートが終了しました。"
IMAGE_A = os.path.join(ROOT, "logic", "firmware", "image_a.bin")
HEADING = "## End-to-end figures"


def proc_status(pid):
    fields = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            if key in ("VmRSS", "VmHWM"):
                fields[key] = int(value.split()[0])
    return fields


def wait_ready(s, after):
    return s.wait_snapshot("update available", lambda x: x["message"].startswith(READY_START) and x["button"] == 1,
                           60, after)


def measure_updates(s, runs):
    """Click-to-waiting times in ms, and the memory figures of the first run."""
    times, memory = [], {}
    pid = s.updaters[0].pid
    mark = wait_ready(s, 0)
    for run in range(runs):
        # The rest of a replug's burst of device-list changes, and the checks
        # it brings, go first: a check would disable the button.
        s.wait_until_settled()
        if run == 0:
            time.sleep(1.0)
            memory["idle"] = proc_status(pid)
            peak = [memory["idle"]["VmRSS"]]
            stop = threading.Event()

            def sample():
                while not stop.is_set():
                    peak[0] = max(peak[0], proc_status(pid)["VmRSS"])
                    time.sleep(0.005)
            sampler = threading.Thread(target=sample)
            sampler.start()
        click = s.probe.command("click")
        start = len(s.snapshots())
        state5 = s.wait_snapshot("waiting for disconnect", lambda x: x["last"] == [WM_SET_STATE, 5], 60, mark)
        waiting = s.wait_snapshot("its display", lambda x: x["last"] == [WM_REFRESH_UI, 0], 60, state5)
        times.append(s.snapshots()[waiting]["t"] - click["t"])
        if run == 0:
            stop.set()
            sampler.join()
            memory["peak_sampled"] = peak[0]
            memory["after"] = proc_status(pid)
        s.printer("unplug")
        done = s.wait_snapshot("completed", lambda x: x["message"].startswith(COMPLETED_START), 60, start)
        s.printer("replug")
        mark = wait_ready(s, done + 1)
    return times, memory


def measure_writer(s, runs):
    command, env = s.wine(s.tool("link_probe.exe"), "push", IMAGE_A, WINEDLLOVERRIDES="setupapi,winusb=n,b")
    times = []
    for _ in range(runs):
        out = subprocess.run(command, env=env, capture_output=True,
                             timeout=120, check=True).stdout
        times.append(json.loads(out)["ms"])
    return times


def measure_startup(s, runs):
    """Process start to first check result (updater) and to dialog up (bare)."""
    updater, bare = [], []
    for _ in range(runs):
        tick = s.probe.command("tick")["t"]
        mark = len(s.snapshots())
        proc = s.start_updater()
        i = s.wait_snapshot("the first check result",
                            lambda x: x["last"][0] == WM_CHECK_RESULT and x["last"][1] != 1, 60, mark)
        updater.append(s.snapshots()[i]["t"] - tick)
        s.probe.command("close")
        proc.wait(timeout=60)
        s.updaters.remove(proc)

        out = os.path.join(s.state_dir, "bare.txt")
        tick = s.probe.command("tick")["t"]
        command, env = s.wine(s.tool("bare_dialog.exe"), "C:\\lmxsim\\bare.txt",
                              WINEDLLOVERRIDES="setupapi,winusb=n,b", LMX_SIM_AGENT="C:\\lmxsim\\agent.jsonl")
        subprocess.run(command, env=env, timeout=60, check=True)
        with open(out) as f:
            bare.append(int(f.read()) - tick)
    return updater, bare


def size_figures(exe):
    carried = sum(os.path.getsize(os.path.join(ROOT, p)) for p in
                  ("logic/firmware/image_a.bin", "logic/firmware/image_b.bin", "res/app.ico"))
    return os.path.getsize(exe), carried


def write_section(path, text):
    old = open(path).read() if os.path.exists(path) else "# Performance\n"
    start = old.find(HEADING)
    if start < 0:
        new = old.rstrip("\n") + "\n\n" + text
    else:
        end = old.find("\n## ", start + len(HEADING))
        new = old[:start] + text + (old[end + 1:] if end >= 0 else "")
    with open(path, "w") as f:
        f.write(new)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build")
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--write", help="Markdown file whose end-to-end section is replaced with the figures")
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    s = Session(build)
    try:
        s.add_printer("sim0001", model=0x0180, version=0x2400)
        s.start_updater()
        update_ms, memory = measure_updates(s, args.runs)
        writer_ms = measure_writer(s, args.runs)
        s.probe.command("close")
        s.updaters[0].wait(timeout=60)
        s.updaters.clear()
        start_ms, bare_ms = measure_startup(s, args.runs)
    finally:
        s.close()
    exe_bytes, carried = size_figures(s.exe_source)

    u, w = statistics.median(update_ms), statistics.median(writer_ms)
    st, b = statistics.median(start_ms), statistics.median(bare_ms)
    idle, peak = memory["idle"]["VmRSS"], max(memory["peak_sampled"], memory["after"]["VmHWM"])
    rows = [
        ("update: click to waiting for disconnect", f"{u:.0f} ms", f"minimal writer, same path: {w:.1f} ms",
         f"{u / w:.1f}"),
        ("start-up: start to first check result", f"{st:.0f} ms", f"bare dialog program: {b:.0f} ms",
         f"{st / b:.2f}"),
        ("size of the .exe", f"{exe_bytes:,} bytes", f"images and icon: {carried:,} bytes",
         f"{exe_bytes / carried:.2f}"),
        ("resident memory, peak during an update", f"{peak:,} KiB", f"at idle: {idle:,} KiB", f"{peak / idle:.3f}"),
    ]
    table = "| figure | updater | yardstick | ratio |\n|---|---|---|---|\n" + \
        "".join(f"| {a} | {b_} | {c} | {d} |\n" for a, b_, c, d in rows)
    raw = (f"update ms {sorted(update_ms)}; writer ms {sorted(writer_ms)}; start ms {sorted(start_ms)}; "
           f"bare ms {sorted(bare_ms)}; memory KiB idle {memory['idle']}, after update {memory['after']}, "
           f"sampled peak {memory['peak_sampled']}")
    print(table)
    print(raw)
    if args.write:
        when = time.strftime("%Y-%m-%d")
        write_section(args.write, f"""{HEADING}

`sim/bench_e2e.py <Windows build folder> --runs {args.runs}` runs the real
`LMXFirmwareUpdater.exe` under Wine against the simulated printer (answering
at once) and measures four ratios in one run; times are medians of
{args.runs} runs, taken from the tick counts that the agent inside the updater
and the probe record (the same Wine clock). Figures, never assertions.

```
python3 sim/bench_e2e.py build/windows --write docs/performance.md
```

Measured {when} on the 2-core development machine (shared with other jobs),
Wine 32-bit, Xvfb:

{table}
Raw: {raw}.

Reading: the update's ratio is the price of the program's structure over
the bare transfer: a worker thread, posted messages, a fresh enumeration
and open per operation, the information query before the transfer, and the
GUI thread repainting the dialog at each bar step. Start-up against a bare
dialog includes loading SetupAPI/WinUSB, the first enumeration and the
information exchange. The size ratio is what the program adds around the
data it must carry (code of the C++ runtime, framework and resources). The
memory ratio shows the update's working set: one packet buffer at a time,
so it stays close to idle.
""")


if __name__ == "__main__":
    main()
