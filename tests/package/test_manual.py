"""The manual page lmx-update(1) as the build makes it: groff and man find
nothing to warn about, and it describes what --help lists."""
import re
import shlex
import subprocess
import unittest

from package_case import MANUAL, accepted_words, exit_statuses, help_text, project_version, run


def rendered():
    """The page as man shows it, plain text, wide enough for one line per
    item."""
    return run(["man", "-l", MANUAL], MANWIDTH="200").stdout


def section(text, title):
    match = re.search(r"^%s\n(.*?)(?=^\S|\Z)" % re.escape(title), text, re.M | re.S)
    return match.group(1) if match else ""


def option_heads():
    """The item heads of the page's OPTIONS, from its source: the line after
    each .TP, its font macro's arguments run together ("-h, --help")."""
    with open(MANUAL, encoding="utf-8") as f:
        source = f.read()
    options = source[source.index(".SH OPTIONS"):]
    options = options[:options.index("\n.SH ", 1)]
    heads = []
    for line in re.findall(r"(?m)^\.TP\n(.*)$", options):
        arguments = shlex.split(line.replace("\\", "\\\\"))[1:]
        head = "".join(arguments).replace("\\-", "-")
        heads.append(re.sub(r"\\f[BIR]", "", head))
    return heads


class Manual(unittest.TestCase):
    def test_groff_and_man_warn_of_nothing(self):
        checks = (
            ["groff", "-man", "-ww", "-z", MANUAL],
            ["man", "--warnings", "-l", MANUAL],
        )
        for command in checks:
            with self.subTest(command=command[0]):
                result = subprocess.run(command, capture_output=True, text=True,
                                        env={"PATH": "/usr/bin:/bin", "LC_ALL": "C.UTF-8", "MANWIDTH": "80"})
                self.assertEqual((result.returncode, result.stderr), (0, ""))

    def test_describes_every_command_and_option_of_help(self):
        page = rendered()
        described = section(page, "COMMANDS") + section(page, "OPTIONS")
        synopsis = section(page, "SYNOPSIS")
        words = accepted_words(help_text())
        self.assertTrue(words)
        for word in words:
            with self.subTest(word=word):
                # An item of its own, at the start of a line of the list.
                self.assertRegex(described, r"(?m)^\s{7}(?:\S+, )*%s\b" % re.escape(word))
                self.assertRegex(synopsis, r"(?<![\w-])%s\b" % re.escape(word))

    def test_help_lists_every_form_of_an_option_the_page_gives(self):
        """"-h, --help", "--device path, --device=path": each form the page
        names, --help names too."""
        forms = [form for head in option_heads() for form in head.split(", ")]
        self.assertIn("--device=path", forms)
        listed = help_text().lower()
        for form in forms:
            with self.subTest(form=form):
                self.assertRegex(listed, r"(?m)^  (?:\S+ ?\S*, )*%s(?:,|\s|$)" % re.escape(form.lower()))

    def test_exit_statuses_are_those_of_help(self):
        table = section(rendered(), "EXIT STATUS")
        numbers = {int(number) for number in re.findall(r"(?m)^\s{7}(\d+)\b", table)}
        self.assertEqual(numbers, exit_statuses(help_text()))

    def test_has_the_sections_a_user_looks_for(self):
        page = rendered()
        for title in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "FILES", "WARNINGS", "EXAMPLES"):
            with self.subTest(title=title):
                self.assertTrue(section(page, title).strip(), title)
        self.assertIn("70-lmx-printer.rules", section(page, "FILES"))
        self.assertIn("unable to start", section(page, "WARNINGS"))
        self.assertIn("lmx-update %s" % project_version(), page.splitlines()[-1])


if __name__ == "__main__":
    unittest.main()
