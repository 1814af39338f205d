#!/usr/bin/python3
"""The web page in headless Chromium against the emulated printer, next to
`lmx-update` and to a minimal WebUSB page (bench/webusb_minimal) doing the
same transfers on the same emulated printer; one run each. Prints figures;
asserts nothing.

    bench/web_against_cli.py [page folder, default build/web/page] [native build, default build/native]

Page times come from the page's own clock (performance.now(), from the start
of the navigation), noted by the tests' recorder; lmx-update's from this
script's clock around the process. Runs itself under umockdev-wrapper when
it is not already."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
if "libumockdev-preload" not in os.environ.get("LD_PRELOAD", ""):
    os.execvp("umockdev-wrapper", ["umockdev-wrapper", "/usr/bin/python3", os.path.abspath(__file__), *sys.argv[1:]])
sys.path.insert(0, os.path.join(SOURCE, "tests", "web_e2e"))
import web_case  # noqa: E402
from web_case import MODEL_A, RECORDER  # noqa: E402

VERSION = 0x2400
IMAGES = 2 * 0x30000


def site(page_folder):
    """One folder, one origin: the page under /page/, the yardstick with
    the images beside it under /minimal/."""
    root = tempfile.mkdtemp(prefix="lmx-bench-site-")
    os.symlink(page_folder, os.path.join(root, "page"))
    minimal = os.path.join(root, "minimal")
    os.mkdir(minimal)
    shutil.copy(os.path.join(HERE, "webusb_minimal", "index.html"), minimal)
    for name in ("image_a.bin", "image_b.bin"):
        shutil.copy(os.path.join(SOURCE, "logic", "firmware", name), minimal)
    return root


def time_page(harness, path):
    """Milliseconds from the navigation's start to the first check result,
    and from the click to waiting for the printer to leave; the bytes."""
    bus = harness.bus
    bus.clear()
    printer = bus.add_printer(model=MODEL_A, version=VERSION, leaves_after_update=False)
    page = harness.browser.new_page()
    page.add_init_script(RECORDER)
    try:
        page.navigate(harness.origin + path)
        page.evaluate("__lmxWait('update-available', 20000)", limit=25)
        page.click("#start")
        page.evaluate("__lmxWait('wait-disconnect', 20000)", limit=25)
        seen = page.evaluate("__lmxSeen")
    finally:
        page.close()
    at = {}
    for entry in seen:
        at.setdefault((entry["kind"], entry["value"]), entry["at"])
    checked = at[("state", "update-available")]
    clicked = at[("click", "start")]
    waiting = at[("state", "wait-disconnect")]
    bus.clear()
    return checked, waiting - clicked, bytes(printer.received)


def time_cli(bus, program):
    """Milliseconds of `check` from start to exit, and of `update` from
    start to its line saying the image has been sent."""
    env = bus.program_environment(LC_ALL="C.UTF-8")
    bus.clear()
    bus.add_printer(model=MODEL_A, version=VERSION)
    start = time.perf_counter()
    subprocess.run([program, "check"], stdout=subprocess.DEVNULL, env=env)
    check = time.perf_counter() - start
    bus.clear()
    printer = bus.add_printer(model=MODEL_A, version=VERSION, restart_delay=0)
    start = time.perf_counter()
    process = subprocess.Popen([program, "update"], stdout=subprocess.PIPE, text=True, env=env)
    sent = None
    for line in process.stdout:
        if sent is None and line.startswith("The new firmware has been sent."):
            sent = time.perf_counter() - start
    process.wait()
    bus.clear()
    if sent is None:
        sys.exit("lmx-update update failed (exit %d)" % process.returncode)
    return check * 1e3, sent * 1e3, bytes(printer.received)


def folder_bytes(folder):
    return sum(os.path.getsize(os.path.join(folder, name)) for name in os.listdir(folder))


def main():
    page_folder = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(SOURCE, "build", "web", "page"))
    native = sys.argv[2] if len(sys.argv) > 2 else os.path.join(SOURCE, "build", "native")
    root = site(page_folder)
    try:
        started = time.perf_counter()
        harness = web_case.Harness(root)
        print("chromium start to DevTools ready: %.0f ms" % ((time.perf_counter() - started) * 1e3))
        page_check, page_update, page_bytes = time_page(harness, "/page/?lang=ja")
        minimal_check, minimal_update, minimal_bytes = time_page(harness, "/minimal/")
        cli_check, cli_update, cli_bytes = time_cli(harness.bus, os.path.join(native, "cli", "lmx-update"))
    finally:
        shutil.rmtree(root, ignore_errors=True)
    if page_bytes != minimal_bytes or not cli_bytes.endswith(page_bytes[5:]):
        sys.exit("the page, the yardstick and lmx-update sent different bytes")
    print("load average at the end: %.1f (%d cores)" % (os.getloadavg()[0], os.cpu_count()))
    print("bytes written by the page: %d" % len(page_bytes))
    print("%-48s %9s %9s %11s %9s %9s" % ("", "page", "minimal", "lmx-update", "/minimal", "/cli"))
    for name, page, minimal, cli in [("load (lmx-update: check) to first check result", page_check, minimal_check, cli_check),
                                     ("click (lmx-update: update) to image sent", page_update, minimal_update, cli_update)]:
        print("%-48s %6.1f ms %6.1f ms %8.1f ms %9.2f %9.2f" % (name, page, minimal, cli, page / minimal, page / cli))
    wasm = os.path.getsize(os.path.join(page_folder, "lmx_updater.wasm"))
    whole = folder_bytes(page_folder)
    print("images carried: %d bytes" % IMAGES)
    print(".wasm: %d bytes, %.2f times the images" % (wasm, wasm / IMAGES))
    print("whole page folder: %d bytes, %.2f times the images" % (whole, whole / IMAGES))


if __name__ == "__main__":
    main()
