"""Messages in Japanese under a Japanese locale, in the dialog's own words
where the dialog says the same thing; and a catalog that misses no message."""
import os
import re
import subprocess
import unittest

from cli_case import EXIT_NO_PRINTER, EXIT_OK, EXIT_UPDATE_NEEDED, MODEL_A, MODEL_B, SOURCE, CliCase

JAPANESE = "ja_JP.UTF-8"


def dialog_text(name):
    """A string of the Windows program's table, with its line breaks as
    a terminal shows them."""
    with open(os.path.join(SOURCE, "res", "updater.rc"), encoding="utf-8") as f:
        match = re.search(r"^\s*%s\s+\"(.*)\"\s*$" % name, f.read(), re.M)
    return match.group(1).replace("\\r\\n", "\n")


def catalog_messages(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    ids = set()
    for block in text.split("\n\n"):
        match = re.search(r'^msgid ((?:".*"\n?)+)', block, re.M)
        if match:
            parts = re.findall(r'"((?:[^"\\]|\\.)*)"', match.group(1))
            ids.add("".join(parts))
    ids.discard("")
    return ids


class Japanese(CliCase):
    def setUp(self):
        super().setUp()
        available = subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()
        if "ja_jp.utf8" not in available:
            self.skipTest("no ja_JP.UTF-8 locale on this machine (tools/setup.sh makes one)")

    def test_check_and_update(self):
        self.bus.add_printer(model=MODEL_A, version=0x2400)
        run = self.run_program("check", language=JAPANESE)
        self.assertEqual(run.code, EXIT_UPDATE_NEEDED, run)
        self.assertEqual(run.out, "プリンター: LMX-A20\nファームウェアのバージョン: 0x2400\n"
                         "アップデートの必要: あり。「lmx-update update」でファームウェアをアップデートしてください。\n")
        run = self.run_program("update", language=JAPANESE)
        self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
        self.assertIn("進行状況: 100%\n", run.out)
        self.assertTrue(run.out.endswith(dialog_text("IDS_MSG_COMPLETED") + "\n"), run)

    def test_list_aligned_by_the_width_a_terminal_gives_japanese(self):
        self.bus.add_printer(model=MODEL_A, version=0x2400, serial="LMX0001", port="1-1")
        self.bus.add_printer(model=MODEL_B, version=0x18D1, port="1-2.3")
        run = self.run_program("list", language=JAPANESE)
        self.assertEqual((run.code, run.err), (EXIT_OK, ""), run)
        # Kana and kanji take two columns each: the values start under
        # their headings.
        self.assertEqual(run.out,
                         "  USBポート  シリアル番号  機種     ファームウェア  アップデート\n"
                         "  1-1        LMX0001       LMX-A20  0x2400          必要\n"
                         "  1-2.3      -             LMX-B20  0x18D1          最新\n")

    def test_no_printer(self):
        run = self.run_program("update", language=JAPANESE)
        self.assertEqual(run.code, EXIT_NO_PRINTER)
        # The cause keeps libusb's words, to search for.
        self.assertEqual(run.err.splitlines()[0],
                         "lmx-update: プリンターが見つかりません: looking for the printer: LIBUSB_ERROR_NO_DEVICE")


class Catalog(unittest.TestCase):
    def test_every_message_is_translated(self):
        sources = sorted(os.path.join(SOURCE, "cli", name) for name in os.listdir(os.path.join(SOURCE, "cli"))
                         if name.endswith(".cpp"))
        template = subprocess.run(["xgettext", "--keyword=Tr", "--keyword=N_", "--language=C++",
                                   "--from-code=UTF-8", "--no-location", "-o", "-", *sources],
                                  capture_output=True, text=True, check=True).stdout
        with_template = os.path.join(os.environ.get("TMPDIR", "/tmp"), "lmx-update-%d.pot" % os.getpid())
        with open(with_template, "w", encoding="utf-8") as f:
            f.write(template)
        self.addCleanup(os.remove, with_template)
        shown = catalog_messages(with_template)
        translated = catalog_messages(os.path.join(SOURCE, "cli", "po", "ja.po"))
        self.assertTrue(shown)
        self.assertEqual(shown - translated, set(), "messages without a Japanese text")
        self.assertEqual(translated - shown, set(), "Japanese texts of messages no longer shown")


if __name__ == "__main__":
    unittest.main()
