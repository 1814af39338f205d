"""What every test of the page shares: one emulated USB bus, one static server
for the built page, one USB policy and one headless Chromium per test
process (a testbed is one per process, and a browser start costs about half
a second); a fresh tab per test.

Run under umockdev's preload (`umockdev-wrapper /usr/bin/python3 -m unittest
...`), with LMX_WEB_PAGE naming the built page's folder."""
import json
import os
import re
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
# After this folder: the other suites have test modules of the same names.
sys.path += [os.path.join(SOURCE, "sim"), os.path.join(SOURCE, "tests", "cli"), os.path.join(SOURCE, "tests", "e2e")]

import exit_cleanup  # noqa: E402
import texts  # noqa: E402,F401 (the dialog's texts, which the page shows in Japanese)
import usb_printer  # noqa: E402
from cli_case import INFO_REQUEST, update_packets  # noqa: E402,F401
from chromium import INSECURE_HOST, Chromium  # noqa: E402
from page_server import PageServer  # noqa: E402
from usb_policy import UsbBlocked, UsbPolicy  # noqa: E402
from usb_printer import MODEL_A, MODEL_B  # noqa: E402,F401

PAGE = os.environ.get("LMX_WEB_PAGE", os.path.join(SOURCE, "build", "web", "page"))


def page_text(lang, key):
    """One of the built page's texts, line breaks as the page shows them."""
    with open(os.path.join(os.path.dirname(PAGE), "page-texts.json"), encoding="utf-8") as f:
        return json.load(f)[lang][key].replace("\r\n", "\n")
# Bounds a step that should end by itself; a passing one takes well under a
# second, but two suites share two cores with other jobs.
STATE_LIMIT = 20
# A printer restarting with its new firmware leaves the bus this long after
# its last reply, in the tests that are not about how soon it leaves
# (test_restart plays the table's prompt restarts).
RESTART_DELAY = 0.5

with open(os.path.join(HERE, "recorder.js")) as f:
    RECORDER = f.read()


class Harness:
    """The bus, the server, the policy that grants the printer to the
    server's origin, and the browser that sees the bus."""

    def __init__(self, folder, bus=None):
        self.bus = bus or usb_printer.Bus(fifo_nodes=True)
        self.server = PageServer(folder)
        exit_cleanup.on_exit(self.server.close)
        self.origin = self.server.origin
        self.insecure_origin = "http://%s:%d" % (INSECURE_HOST, self.server.port)
        self.policy = UsbPolicy([self.origin])
        # The same server under another name, whose pages the browser's
        # managed policy forbids to use USB (read only when it starts).
        self.blocked_origin = "http://localhost:%d" % self.server.port
        self.blocking = UsbBlocked([self.blocked_origin])
        self.browser = Chromium(self.bus.program_environment())
        exit_cleanup.on_exit(self.browser.close)


_HARNESS = None


def harness():
    global _HARNESS
    if _HARNESS is None:
        if not os.path.isfile(os.path.join(PAGE, "index.html")):
            raise RuntimeError("no page in %s: build it first (tools/build.sh web)" % PAGE)
        _HARNESS = Harness(PAGE)
    return _HARNESS


class WebCase(unittest.TestCase):
    def setUp(self):
        self.harness = harness()
        self.bus = self.harness.bus
        self.bus.clear()
        self.page = self.harness.browser.new_page()
        self.page.add_init_script(RECORDER)

    def tearDown(self):
        # The tab first: a printer leaving a closed page moves nothing.
        self.page.close()
        self.bus.clear()

    def open(self, lang="ja", origin=None):
        """The page, in a language forced by its address (None: the
        browser's)."""
        query = "?lang=" + lang if lang else ""
        try:
            self.page.navigate((origin or self.harness.origin) + "/" + query)
        except RuntimeError as error:
            self.fail("%s\nbrowser log:\n%s" % (error, self.harness.browser.log_tail()))

    def wait_state(self, state, limit=STATE_LIMIT):
        try:
            self.page.evaluate("__lmxWait(%r, %d)" % (state, limit * 1000), limit=limit + 5)
        except RuntimeError as error:
            printers = ["%s: %d packets, %s" % (p.devnode, len(p.packets), p.events) for p in self.bus.printers]
            self.fail("%s\nshown: %r\nprinters: %s\nbrowser log:\n%s" % (
                error, self.shown(), printers, self.harness.browser.log_tail()))

    def shown(self):
        """What a person sees now, in the page's own terms."""
        return self.page.evaluate("""(() => {
            const text = id => { const e = document.getElementById(id); return e && e.textContent.replace(/\\r\\n/g, "\\n"); };
            const start = document.getElementById("start"), bar = document.getElementById("progress");
            return {state: document.body.dataset.state, message: text("message"), description: text("description"),
                    progress: bar && bar.value, start_enabled: !!start && !start.disabled && !start.hidden};
        })()""")

    def seen(self, kind):
        """The values of one kind of change, in order."""
        return [entry["value"] for entry in self.page.evaluate("__lmxSeen") if entry["kind"] == kind]

    def add_printer(self, **fields):
        return self.bus.add_printer(**dict(dict(restart_delay=RESTART_DELAY), **fields))

    def ready(self, lang="ja", **printer):
        """A printer that needs the update (by default), checked by a freshly
        opened page."""
        added = self.add_printer(**dict(dict(model=MODEL_A, version=0x2400), **printer))
        self.open(lang)
        self.wait_state("update-available")
        return added

    def progress_seen(self):
        """The positions the bar took since the last click, each change once."""
        entries = self.page.evaluate("__lmxSeen")
        clicks = [i for i, entry in enumerate(entries) if entry["kind"] == "click"]
        steps = []
        for entry in entries[clicks[-1] if clicks else 0:]:
            if entry["kind"] == "progress" and (not steps or steps[-1] != entry["value"]):
                steps.append(entry["value"])
        return steps

    def assertShows(self, state, message, progress=None, start_enabled=False):
        shown = self.shown()
        self.assertEqual(shown["state"], state)
        self.assertEqual(shown["message"], message.replace("\r\n", "\n"), "the message of %s" % state)
        if progress is not None:
            self.assertEqual(shown["progress"], progress, "the bar in %s" % state)
        self.assertEqual(shown["start_enabled"], start_enabled, "the start button in %s" % state)

    def assertOnlyChecked(self, printer):
        """The printer was asked for its information and nothing else."""
        self.assertGreater(len(printer.packets), 0)
        self.assertEqual(bytes(printer.received), INFO_REQUEST * len(printer.packets))

    def assertNoJapanese(self):
        visible = self.page.evaluate("document.body.innerText")
        self.assertIsNone(re.search("[\u3000-\u30ff\u4e00-\u9fff\uff00-\uffef]", visible), visible)

    def wait_until(self, what, condition, limit=STATE_LIMIT):
        deadline = time.monotonic() + limit
        while not condition():
            if time.monotonic() > deadline:
                self.fail("gave up waiting for " + what)
            time.sleep(0.01)
