"""A printer without a serial number loses the browser's grant when it
leaves the bus (Chromium keeps such a grant only while the device stays),
and comes back without a word to the page. When the printer the page used
has left and no granted printer came back, the page asks for it to be
chosen again.

Only the policy grant is played here: headless Chromium 156 offers no way
to answer the WebUSB chooser (DevTools' DeviceAccess domain answers
Bluetooth prompts only), so the chooser's ephemeral grant is left to the
page's own tests under Node (tests/web/page_edges.test.mjs)."""
import json
import os
import unittest

from web_case import MODEL_A, PAGE, WebCase, texts

with open(os.path.join(os.path.dirname(PAGE), "page-texts.json"), encoding="utf-8") as f:
    CHOOSE_AGAIN = json.load(f)["ja"]["choose-again"].replace("\r\n", "\n")
# The page's wait for the printer to come back, with room for a loaded machine.
RETURN_LIMIT = 8 + 12


class Regrant(WebCase):
    def wait_for_message(self, message):
        self.page.evaluate("new Promise((r, j) => { const t = Date.now(); const f = () =>"
                           " document.getElementById('message').textContent.replace(/\\r\\n/g, '\\n') === %s ? r()"
                           " : Date.now() - t > %d ? j(new Error('not shown')) : setTimeout(f, 20); f(); })"
                           % (json.dumps(message), RETURN_LIMIT * 1000), limit=RETURN_LIMIT + 5)

    def test_failed_update_printer_gone_for_good_asks_to_choose_it_again(self):
        printer = self.ready(behaviour="without-serial")
        printer.unplug_after = len(printer.packets) + 4  # leaves at the second data packet
        self.page.click("#start")
        self.wait_state("failed")
        self.wait_for_message(CHOOSE_AGAIN)
        self.assertShows("no-device", CHOOSE_AGAIN)
        self.assertFalse(self.page.evaluate("document.getElementById('connect').disabled"))

    def test_printer_back_granted_is_checked_and_nothing_asks_for_it(self):
        printer = self.ready(behaviour="without-serial")
        self.bus.unplug(printer)
        self.wait_state("no-device")
        self.assertShows("no-device", texts.NO_DEVICE, progress=0)
        self.add_printer(behaviour="without-serial", model=MODEL_A, version=0x2510)
        self.wait_state("up-to-date")


if __name__ == "__main__":
    unittest.main()
