"""Brings the built page into each of its states against emulated printers,
in headless Chromium, and saves one screenshot per state:

    render_states.py OUTPUT_FOLDER     (under umockdev-wrapper, LMX_WEB_PAGE set)

tools/render_web_states.sh runs it."""
import json
import os
import shutil
import sys
import tempfile
import time

import exit_cleanup
import web_case
from chromium import Page
from page_server import PageServer
from web_case import MODEL_A, PAGE, RECORDER

MARGIN = 12


class Renderer:
    def __init__(self, folder):
        self.folder = folder
        self.harness = web_case.harness()
        self.bus = self.harness.bus
        self.page = None

    def fresh_page(self, lang="ja", origin=None, before=None):
        if self.page:
            self.page.close()
        self.page = self.harness.browser.new_page()
        self.page.add_init_script(RECORDER)
        if before:
            self.page.add_init_script(before)
        self.page.navigate((origin or self.harness.origin) + "/?lang=" + lang)

    def wait(self, state):
        self.page.evaluate("__lmxWait(%r, 20000)" % state, limit=25)

    def wait_message(self, part):
        self.page.evaluate("new Promise(r => { const f = () => document.getElementById('message').textContent"
                           ".includes(%s) ? r() : setTimeout(f, 20); f(); })" % json.dumps(part), limit=25)

    def shoot(self, name, frame=None):
        """The dialog; inside a frame at the page's top left corner when one
        is named."""
        # Let the bar's and buttons' last change be painted.
        time.sleep(0.3)
        box = (frame or self.page).evaluate("(() => { const r = document.querySelector('main').getBoundingClientRect();"
                                 " return [r.x, r.y, r.width, r.height]; })()")
        x, y = max(0, box[0] - MARGIN), max(0, box[1] - MARGIN)
        path = os.path.join(self.folder, name + ".png")
        self.page.screenshot(path, clip={"x": x, "y": y, "width": box[2] + 2 * MARGIN, "height": box[3] + 2 * MARGIN})
        print(path)

    def an_update(self):
        self.bus.clear()
        self.fresh_page()
        self.wait("no-device")
        self.shoot("no-device")
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, hang_after=0, leaves_after_update=False)
        self.wait("checking")
        self.shoot("checking")
        printer.resume()
        self.wait("update-available")
        self.shoot("update-available")
        printer.hang_after = len(printer.packets) + 3  # held after the first data packet's reply
        self.page.click("#start")
        self.page.evaluate("new Promise(r => { const f = () => document.getElementById('progress').value >= 26"
                           " ? r() : setTimeout(f, 10); f(); })", limit=25)
        self.shoot("updating")
        printer.resume()
        self.wait("wait-disconnect")
        self.shoot("wait-disconnect")
        self.bus.unplug(printer)
        self.wait("completed")
        self.shoot("completed")

    def up_to_date(self):
        self.bus.clear()
        self.bus.add_printer(model=MODEL_A, version=0x2510)
        self.fresh_page()
        self.wait("up-to-date")
        self.shoot("up-to-date")

    def failed(self):
        self.bus.clear()
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400)
        self.fresh_page()
        self.wait("update-available")
        printer.unplug_after = len(printer.packets) + 4  # the second data packet
        self.page.click("#start")
        self.wait("failed")
        self.shoot("failed")

    def two_printers(self):
        self.bus.clear()
        self.bus.add_printer(model=MODEL_A, version=0x2400)
        self.bus.add_printer(model=MODEL_A, version=0x2400)
        self.fresh_page()
        self.page.evaluate("new Promise(r => { const f = () => /2台以上のプリンター/.test("
                           "document.getElementById('message').textContent) ? r() : setTimeout(f, 10); f(); })",
                           limit=25)
        self.shoot("two-printers")

    def unsupported(self):
        self.bus.clear()
        self.fresh_page(origin=self.harness.insecure_origin)
        self.wait("unsupported")
        self.shoot("unsupported")

    def another_tab(self):
        self.bus.clear()
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, leaves_after_update=False)
        first = self.harness.browser.new_page()
        first.add_init_script(RECORDER)
        first.navigate(self.harness.origin + "/?lang=ja")
        first.evaluate("__lmxWait('update-available', 20000)", limit=25)
        self.fresh_page()
        self.wait("update-available")
        first.click("#start")
        first.evaluate("__lmxWait('wait-disconnect', 20000)", limit=25)
        self.page.click("#start")
        self.wait_message("別のタブ")
        self.shoot("another-tab")
        self.bus.unplug(printer)
        first.close()

    def printer_not_back(self):
        self.bus.clear()
        printer = self.bus.add_printer(model=MODEL_A, version=0x2400, serial=None)
        self.fresh_page()
        self.wait("update-available")
        self.bus.unplug(printer)
        self.wait_message("もう一度選んで")
        self.shoot("choose-again")

    def module_failed(self):
        self.bus.clear()
        self.fresh_page(before="Object.defineProperty(window, 'createLmxUpdater', {get() {}, set() {}});")
        self.wait("unsupported")
        self.shoot("failed-to-load")

    def framed(self):
        # Another origin's page holding ours in a frame at its top left corner.
        self.bus.clear()
        folder = tempfile.mkdtemp(prefix="lmx-other-site-")
        other = PageServer(folder)
        try:
            address = self.harness.origin + "/?lang=ja"
            with open(os.path.join(folder, "index.html"), "w") as f:
                f.write('<!doctype html><body style="margin:0"><iframe src="%s" allow="usb" width="720" height="800"'
                        ' style="border:0;display:block"></iframe></body>' % address)
            self.fresh_page(origin="http://localhost:%d" % other.port)
            frame = Page.of_frame(self.harness.browser.devtools, address)
            frame.evaluate("new Promise(r => { const f = () => document.body.dataset.state ? r() : setTimeout(f, 10);"
                           " f(); })", limit=25)
            self.shoot("framed", frame)
        finally:
            other.close()
            shutil.rmtree(folder, ignore_errors=True)

    def without_scripts(self):
        self.bus.clear()
        self.page.close()
        self.page = self.harness.browser.new_page()
        self.page.call("Emulation.setScriptExecutionDisabled", value=True)
        self.page.navigate(self.harness.origin + "/")
        self.shoot("without-scripts")

    def refusals(self):
        # A printer that cannot be opened (no udev rule), one that is busy.
        for fields, name, part in [(dict(openable=False), "open-refused-linux", "udevルール"),
                                   (dict(busy=True), "printer-busy", "使用中")]:
            self.bus.clear()
            self.bus.add_printer(model=MODEL_A, version=0x2400, **fields)
            self.fresh_page()
            self.wait_message(part)
            self.shoot(name)
        # USB blocked by the browser's policy: the chooser refused at once.
        self.bus.clear()
        self.fresh_page(lang="en", origin=self.harness.blocked_origin)
        self.wait("no-device")
        self.page.click("#connect")
        self.wait_message("does not allow this page to use USB")
        self.shoot("usb-blocked")
        # The module's WebAssembly missing from the host.
        host = PageServer(PAGE, missing=["lmx_updater.wasm"])
        exit_cleanup.on_exit(host.close)
        self.fresh_page(origin=host.origin)
        self.wait("unsupported")
        self.shoot("module-failed")

    def english(self):
        self.bus.clear()
        self.bus.add_printer(model=MODEL_A, version=0x2400)
        self.fresh_page(lang="en")
        self.wait("update-available")
        self.shoot("en-update-available")


def main():
    folder = os.path.abspath(sys.argv[1])
    os.makedirs(folder, exist_ok=True)
    renderer = Renderer(folder)
    for scene in (renderer.an_update, renderer.up_to_date, renderer.failed, renderer.two_printers,
                  renderer.unsupported, renderer.english, renderer.another_tab, renderer.printer_not_back,
                  renderer.module_failed, renderer.framed, renderer.without_scripts,
                  renderer.refusals):
        scene()
    renderer.page.close()
    renderer.bus.clear()


if __name__ == "__main__":
    main()
