"""One update per browser: a second tab of the page writes nothing while the
first one updates, says the update runs in another tab, and checks the
printer again once that update is over."""
import unittest

from test_accessibility import serious_violations
from web_case import INFO_REQUEST, MODEL_A, RECORDER, WebCase, texts, update_packets

OTHER_TAB = "このブラウザーの別のタブでファームウェアのアップデートを行っています。\nそのアップデートが終わると、このタブでプリンターをもう一度確認します。"


class Tabs(WebCase):
    def second_tab(self):
        tab = self.harness.browser.new_page()
        self.addCleanup(tab.close)
        tab.add_init_script(RECORDER)
        tab.navigate(self.harness.origin + "/?lang=ja")
        return tab

    def assertOnlyChecksThen(self, written, rest):
        """Each tab's checks (one or more: every device change starts one),
        then the rest."""
        checks = written[:len(written) - len(rest)]
        self.assertEqual(written[len(checks):], rest)
        self.assertGreater(len(checks), 0)
        self.assertEqual(checks, INFO_REQUEST * (len(checks) // len(INFO_REQUEST)))

    def in_tab(self, tab, what):
        first, self.page = self.page, tab
        try:
            return what()
        finally:
            self.page = first

    def test_a_second_tab_waits_for_the_update_of_the_first(self):
        for run in range(3):
            with self.subTest(run=run):
                self.bus.clear()
                # It stays on the bus until the test lets it restart.
                printer = self.add_printer(model=MODEL_A, version=0x2400, leaves_after_update=False)
                self.open("ja")
                self.wait_state("update-available")
                second = self.second_tab()
                self.in_tab(second, lambda: self.wait_state("update-available"))

                self.page.click("#start")
                self.wait_state("wait-disconnect")
                written = bytes(printer.received)
                self.assertOnlyChecksThen(written, update_packets(MODEL_A, 0x2400))

                second.click("#start")
                self.in_tab(second, lambda: self.wait_until(
                    "the second tab to answer", lambda: self.shown()["message"] == OTHER_TAB))
                self.in_tab(second, lambda: self.assertShows("no-device", OTHER_TAB))
                self.assertEqual(serious_violations(second), [])
                self.assertEqual(bytes(printer.received), written, "the second tab wrote to a restarting printer")

                self.bus.unplug(printer)
                self.wait_state("completed")
                self.in_tab(second, lambda: self.wait_until(
                    "the second tab to look again", lambda: self.shown()["message"] != OTHER_TAB))
                self.in_tab(second, lambda: self.assertShows("no-device", texts.NO_DEVICE))

                back = self.add_printer(model=MODEL_A, version=0x2510)
                self.in_tab(second, lambda: self.wait_state("up-to-date"))
                self.wait_state("up-to-date")
                self.assertOnlyChecksThen(bytes(back.received), b"")
                second.close()


if __name__ == "__main__":
    unittest.main()
