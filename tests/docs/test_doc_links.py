"""Every relative link and image in README.md and docs/ holds: the file it
names exists in the repository, and its #anchor matches a heading of the
Markdown file it points into (GitHub's anchors). The checker itself is
proven on small documents with known faults."""
import glob
import os
import tempfile
import unittest

import doc_links

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def documents():
    return [os.path.join(ROOT, "README.md")] + sorted(
        glob.glob(os.path.join(ROOT, "docs", "**", "*.md"), recursive=True))


class TheRepositorysDocuments(unittest.TestCase):
    def test_every_relative_link_and_image_holds(self):
        problems = [problem for path in documents() for problem in doc_links.broken_links(path, ROOT)]
        self.assertEqual(problems, [], "\n" + "\n".join(problems))

    def test_the_readme_and_docs_do_link(self):
        # A checker that found no links at all would pass the test above.
        with open(os.path.join(ROOT, "README.md"), encoding="utf-8") as f:
            readme_targets = [target for _, target in doc_links.targets(f.read())]
        self.assertTrue(any(t.startswith("docs/") and "#" in t for t in readme_targets), readme_targets)
        self.assertTrue(any(t.endswith(".png") for t in readme_targets), readme_targets)


class Anchors(unittest.TestCase):
    def test_headings_become_githubs_anchors(self):
        cases = [
            ("# Building", "building"),
            ("## The udev rule: opening the printer without root", "the-udev-rule-opening-the-printer-without-root"),
            ("## `lmx-update`'s commands, exit codes", "lmx-updates-commands-exit-codes"),
            ("### On Linux: `lmx-update`", "on-linux-lmx-update"),
            ("## The [page](web-page.md) and **its** tests", "the-page-and-its-tests"),
            ("## `__init__` and _emphasis_ and snake_case", "__init__-and-emphasis-and-snake_case"),
            ("## Windows (.exe), Chrome/Edge", "windows-exe-chromeedge"),
            ("## 使い方 2", "使い方-2"),
            ("## Closed heading ##", "closed-heading"),
            ("Setext heading\n===", "setext-heading"),
            ("Second level\n---", "second-level"),
        ]
        for heading, anchor in cases:
            with self.subTest(heading):
                self.assertIn(anchor, doc_links.anchors(heading + "\n"))

    def test_a_repeated_heading_is_numbered(self):
        self.assertEqual(doc_links.anchors("# Tests\n## Tests\n### Tests\n"), {"tests", "tests-1", "tests-2"})

    def test_code_blocks_hold_no_headings_and_no_links(self):
        text = "```\n# not a heading\n[x](missing.md)\n```\n~~~~\n## neither\n~~~~\n`[y](missing.md)`\n"
        self.assertEqual(doc_links.anchors(text), set())
        self.assertEqual(list(doc_links.targets(text)), [])

    def test_a_table_rule_is_no_heading(self):
        self.assertEqual(doc_links.anchors("| a | b |\n|---|---|\n"), set())


class BrokenLinks(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory(prefix="lmx-doc-links.")
        self.addCleanup(self.root.cleanup)
        self.write("docs/guide.md", "# Guide\n## Two kinds of host\nText.\n<a id=\"custom\"></a>\n")
        self.write("docs/shot.png", "png")
        self.write("tools/run.sh", "#!/bin/sh\n")

    def write(self, name, text):
        path = os.path.join(self.root.name, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        return path

    def problems(self, markdown):
        return doc_links.broken_links(self.write("README.md", markdown), self.root.name)

    def test_links_that_hold(self):
        holding = [
            "[guide](docs/guide.md)", "[host](docs/guide.md#two-kinds-of-host)", "![shot](docs/shot.png)",
            "[custom](docs/guide.md#custom)", "[here](#readme)", "[tools](tools/)", "[line](tools/run.sh#L1)",
            "[web](https://example.com/missing.md)", "[mail](mailto:a@example.com)",
            '[titled](docs/guide.md "The guide")', "[angled](<docs/guide.md>)",
            '<img src="docs/shot.png">', "[ref]: docs/guide.md#guide",
        ]
        for link in holding:
            with self.subTest(link):
                self.assertEqual(self.problems("# README\n" + link + "\n"), [])

    def test_links_that_do_not_hold(self):
        broken = {
            "[gone](docs/gone.md)": "no such file",
            "![gone](docs/gone.png)": "no such file",
            '<img src="docs/gone.png">': "no such file",
            "[ref]: docs/gone.md": "no such file",
            "[anchor](docs/guide.md#two-kinds-of-hosts)": "no heading of guide.md has the anchor #two-kinds-of-hosts",
            "[own](#nowhere)": "no heading of README.md has the anchor #nowhere",
            "[up](../outside.md)": "outside the repository",
            "[into a script](tools/run.sh#usage)": "cannot point into run.sh",
            "Text, then [gone](docs/gone.md) mid-line": "no such file",
        }
        for link, problem in broken.items():
            with self.subTest(link):
                found = self.problems("# README\n" + link + "\n")
                self.assertEqual(len(found), 1, found)
                self.assertIn(problem, found[0])
                self.assertTrue(found[0].startswith("README.md:2: "), found[0])

    def test_a_link_from_a_subfolder_is_taken_from_there(self):
        path = self.write("docs/other.md", "[guide](guide.md#guide) [readme](../README.md)\n[bad](docs/guide.md)\n")
        self.write("README.md", "# README\n")
        found = doc_links.broken_links(path, self.root.name)
        self.assertEqual(len(found), 1, found)
        self.assertIn("docs/other.md:2: docs/guide.md: no such file", found[0])


if __name__ == "__main__":
    unittest.main()
