"""What the page shows when its scripts do not run or its module cannot:
before any script the HTML itself says, in both languages, what the browser
needs; a module that does not load or compile gets its own sentence, and no
printer is touched."""
import json
import os
import unittest

from web_case import MODEL_A, PAGE, RECORDER, WebCase

with open(os.path.join(os.path.dirname(PAGE), "page-texts.json"), encoding="utf-8") as f:
    TEXTS = json.load(f)
UNSUPPORTED_BOTH = TEXTS["ja"]["unsupported"] + "\n\n" + TEXTS["en"]["unsupported"]

# lmx_updater.js as if it had not loaded: its factory never appears.
WITHOUT_MODULE_SCRIPT = "Object.defineProperty(window, 'createLmxUpdater', {get() {}, set() {}});"
# A WebAssembly the browser refuses to compile, as under a Content-Security-
# Policy without wasm-unsafe-eval or with JIT turned off by policy.
WITHOUT_WASM = """(() => {
  const refuse = () => Promise.reject(new WebAssembly.CompileError('WebAssembly.instantiate(): refused'));
  WebAssembly.instantiate = refuse;
  WebAssembly.instantiateStreaming = refuse;
})();"""




def without_scripts(page):
    """The page's own scripts fail to load, from the host and from the
    service worker's copy alike."""
    page.call("Network.enable")
    page.call("Network.setBypassServiceWorker", bypass=True)
    page.call("Network.setBlockedURLs", urls=["*/main.js", "*/lmx_updater.js"])


def with_scripts(page):
    page.call("Network.setBlockedURLs", urls=[])
    page.call("Network.setBypassServiceWorker", bypass=False)


class Loading(WebCase):
    def visible(self, selector):
        return self.page.evaluate("(() => { const e = document.querySelector(%r);"
                                  " return !!e && e.getClientRects().length > 0; })()" % selector)

    def test_without_script_the_html_says_what_is_needed_in_both_languages(self):
        printer = self.add_printer(model=MODEL_A, version=0x2400)
        self.page.call("Emulation.setScriptExecutionDisabled", value=True)
        self.open(None)
        message = self.page.call("Runtime.evaluate", expression="document.getElementById('message').innerText",
                                 returnByValue=True)["result"]["value"]
        self.assertEqual(message.strip(), UNSUPPORTED_BOTH)
        for hidden in ("#start", "#connect", "#progress"):
            self.assertFalse(self.visible(hidden), hidden + " shows before the script ran")
        self.assertEqual(printer.events, [])

    def test_scripts_that_failed_to_load_leave_the_html_sentence(self):
        printer = self.add_printer(model=MODEL_A, version=0x2400)
        without_scripts(self.page)
        self.open("en")
        self.assertEqual(self.page.evaluate("document.getElementById('message').innerText").strip(), UNSUPPORTED_BOTH)
        self.assertEqual(self.page.evaluate("document.body.dataset.state"), None)
        self.assertFalse(self.visible("#start"))
        self.assertEqual(printer.events, [])

    def test_the_script_replaces_the_sentence_once_it_runs(self):
        self.open("en")
        self.wait_state("no-device")
        self.assertEqual(self.shown()["message"], TEXTS["en"]["no-device"])
        for shown in ("#start", "#connect", "#progress"):
            self.assertTrue(self.visible(shown), shown)

    def test_a_module_that_does_not_load_or_compile_says_so(self):
        for why, script in (("no module script", WITHOUT_MODULE_SCRIPT), ("no WebAssembly", WITHOUT_WASM)):
            for lang in ("ja", "en"):
                with self.subTest(why=why, lang=lang):
                    self.bus.clear()
                    printer = self.add_printer(model=MODEL_A, version=0x2400)
                    page = self.harness.browser.new_page()
                    self.addCleanup(page.close)
                    page.add_init_script(RECORDER)
                    page.add_init_script(script)
                    first, self.page = self.page, page
                    try:
                        self.open(lang)
                        self.wait_state("unsupported")
                        self.assertEqual(self.shown()["message"], TEXTS[lang]["module-failed"].replace("\r\n", "\n"))
                    finally:
                        self.page = first
                        page.close()
                    self.assertEqual(printer.events, [])


if __name__ == "__main__":
    unittest.main()
