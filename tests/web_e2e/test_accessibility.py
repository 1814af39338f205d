"""The page for keyboard and screen-reader users: axe-core finds no
violation of serious or critical impact in any state, the start button
pressed from the keyboard hands the focus to the message instead of
dropping it to the page body, and the bar has a name."""
import json
import os
import unittest

from test_loading import WITHOUT_MODULE_SCRIPT, with_scripts, without_scripts
from web_case import MODEL_A, PAGE, RECORDER, SOURCE, WebCase

AXE = os.path.join(SOURCE, "web", "node_modules", "axe-core", "axe.min.js")
with open(os.path.join(os.path.dirname(PAGE), "page-texts.json"), encoding="utf-8") as f:
    TEXTS = json.load(f)
RUN_AXE = """axe.run(document, {resultTypes: ['violations']}).then(result => result.violations
    .filter(v => v.impact === 'serious' || v.impact === 'critical')
    .map(v => v.id + ' (' + v.impact + '): ' + v.nodes.map(n => n.target.join(' ')).join(', ')))"""




def serious_violations(page):
    """axe-core's violations of serious or critical impact in the page's
    document as it is now."""
    if not os.path.isfile(AXE):
        raise RuntimeError("no axe-core in web/node_modules: run tools/setup.sh")
    if not page.evaluate("typeof axe !== 'undefined'"):
        with open(AXE, encoding="utf-8") as f:
            page.call("Runtime.evaluate", expression=f.read())
    return page.evaluate(RUN_AXE, limit=30)


class Accessibility(WebCase):
    def assertNoSeriousViolation(self, where, page=None):
        self.assertEqual(serious_violations(page or self.page), [], where)
        self.checked.append(where)

    def setUp(self):
        super().setUp()
        self.checked = []

    def test_every_state_in_both_languages(self):
        for lang in ("ja", "en"):
            with self.subTest(lang=lang):
                self.walk(lang)
        self.assertEqual(len(self.checked), 2 * 12)

    def walk(self, lang):
        self.bus.clear()
        self.open(lang)
        self.wait_state("no-device")
        self.assertNoSeriousViolation("no-device")

        printer = self.add_printer(model=MODEL_A, version=0x2400, hang_after=0, leaves_after_update=False)
        self.wait_state("checking")
        self.assertNoSeriousViolation("checking")
        printer.resume()
        self.wait_state("update-available")
        self.assertNoSeriousViolation("update-available")

        printer.hang_after = len(printer.packets) + 3  # held after the first data packet's reply
        self.page.click("#start")
        self.wait_state("updating")
        self.assertNoSeriousViolation("updating")
        printer.resume()
        self.wait_state("wait-disconnect")
        self.assertNoSeriousViolation("wait-disconnect")
        self.bus.unplug(printer)
        self.wait_state("completed")
        self.assertNoSeriousViolation("completed")

        self.add_printer(model=MODEL_A, version=0x2510)
        self.wait_state("up-to-date")
        self.assertNoSeriousViolation("up-to-date")

        self.bus.clear()
        failing = self.ready(lang)
        failing.unplug_after = len(failing.packets) + 4
        self.page.click("#start")
        self.wait_state("failed")
        self.assertNoSeriousViolation("failed")

        self.bus.clear()
        self.add_printer(model=MODEL_A, version=0x2400)
        self.add_printer(model=MODEL_A, version=0x2400)
        self.open(lang)
        self.wait_until("the several-printers text",
                        lambda: self.shown()["message"] == TEXTS[lang]["several"].replace("\r\n", "\n"))
        self.assertNoSeriousViolation("two printers")

        self.open(lang, origin=self.harness.insecure_origin)
        self.wait_state("unsupported")
        self.assertNoSeriousViolation("unsupported")

        broken = self.harness.browser.new_page()
        self.addCleanup(broken.close)
        broken.add_init_script(RECORDER)
        broken.add_init_script(WITHOUT_MODULE_SCRIPT)
        broken.navigate(self.harness.origin + "/?lang=" + lang)
        broken.evaluate("__lmxWait('unsupported', 20000)", limit=25)
        self.assertNoSeriousViolation("module failed to load", broken)
        broken.close()

        # The page's scripts failed to load: the HTML's own sentence.
        without_scripts(self.page)
        try:
            self.open(lang)
            self.assertEqual(self.page.evaluate("document.body.dataset.state"), None)
            self.assertNoSeriousViolation("without its scripts")
        finally:
            with_scripts(self.page)

    def test_start_pressed_from_the_keyboard_keeps_the_focus_on_the_page(self):
        self.ready("en")
        self.page.evaluate("document.getElementById('start').focus()")
        for kind in ("keyDown", "keyUp"):
            self.page.call("Input.dispatchKeyEvent", type=kind, key="Enter", code="Enter", windowsVirtualKeyCode=13,
                           **({"text": "\r"} if kind == "keyDown" else {}))
        self.wait_state("wait-disconnect")
        self.assertEqual(self.seen("click"), ["start"])
        self.assertEqual(self.page.evaluate("document.activeElement.id"), "message")
        self.assertEqual(self.page.evaluate("document.getElementById('progress').getAttribute('aria-label')"),
                         TEXTS["en"]["progress"])
        self.assertIn("Keep this tab open", self.shown()["message"])


if __name__ == "__main__":
    unittest.main()
