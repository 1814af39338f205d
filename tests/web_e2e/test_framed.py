"""A page of another site that shows ours in a frame, even with
`allow="usb"` and the owner's grant for our origin, gets a page that
touches no printer and offers itself on its own."""
import os
import shutil
import tempfile
import time
import unittest

import exit_cleanup
from chromium import Page
from page_server import PageServer
from test_accessibility import serious_violations
from web_case import MODEL_A, WebCase

FRAMING_PAGE = """<!doctype html><html lang="en"><head><title>another site</title></head>
<body><h1>another site</h1><iframe src="%s" allow="usb" width="700" height="700"></iframe></body></html>"""


class Framed(WebCase):
    @classmethod
    def setUpClass(cls):
        # Another origin: localhost is a secure context as 127.0.0.1 is, and
        # not the origin the printer is granted to.
        cls.folder = tempfile.mkdtemp(prefix="lmx-other-site-")
        cls.other_site = PageServer(cls.folder)
        exit_cleanup.on_exit(cls.other_site.close)
        cls.other_origin = "http://localhost:%d" % cls.other_site.port

    @classmethod
    def tearDownClass(cls):
        cls.other_site.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def framed_page(self, address):
        """The framing page opened, and a session of the frame's own."""
        with open(os.path.join(self.folder, "index.html"), "w") as f:
            f.write(FRAMING_PAGE % address)
        self.page.navigate(self.other_origin + "/")
        return Page.of_frame(self.harness.browser.devtools, address)

    def test_in_a_frame_of_another_site_no_printer_is_touched(self):
        printer = self.add_printer(model=MODEL_A, version=0x2400)
        address = self.harness.origin + "/?lang=en"
        frame = self.framed_page(address)
        self.assertTrue(frame.evaluate("'usb' in navigator && window.isSecureContext"))
        frame.evaluate("new Promise(r => { const f = () => document.body.dataset.state ? r() : setTimeout(f, 10); f(); })",
                       limit=25)
        shown = frame.evaluate("""(() => {
            const link = document.querySelector('#message a');
            return {state: document.body.dataset.state, message: document.getElementById('message').textContent,
                    link: link && link.href, target: link && link.target,
                    start: document.getElementById('start').disabled, connect: document.getElementById('connect').disabled};
        })()""")
        self.assertEqual(shown["state"], "unsupported")
        self.assertTrue(shown["message"].startswith("This page does not work inside another site's page."), shown)
        self.assertEqual((shown["link"], shown["target"]), (address, "_blank"))
        self.assertTrue(shown["start"] and shown["connect"])
        self.assertEqual(serious_violations(frame), [])
        # Given time to misbehave, it still has not opened the printer.
        time.sleep(0.5)
        self.assertEqual(printer.events, [])

        # The same page on its own checks the printer at once: the grant was there.
        self.open("en")
        self.wait_state("update-available")
        self.assertOnlyChecked(printer)


if __name__ == "__main__":
    unittest.main()
