"""Finds the relative links and images of Markdown files that do not hold:
the file they name is missing or lies outside the repository, or their
#anchor names no heading of the Markdown file it points into. Anchors are
made from headings as GitHub makes them."""
import os
import re
import unicodedata
import urllib.parse

FENCE = re.compile(r"^ {0,3}(`{3,}|~{3,})")
ATX_HEADING = re.compile(r"^ {0,3}(#{1,6})(?:[ \t]+(.*?))?(?:[ \t]+#+)?[ \t]*$")
SETEXT_UNDERLINE = re.compile(r"^ {0,3}(=+|-+)[ \t]*$")
CODE_SPAN = re.compile(r"(`+)(.+?)\1")
# [text](target "title") and ![alt](target); the target may sit in <...>.
INLINE_LINK = re.compile(r"!?\[(?:[^\[\]]|\[[^\]]*\])*\]\(\s*(<[^>]*>|[^)\s]+)(?:\s+(?:\"[^\"]*\"|'[^']*'))?\s*\)")
REFERENCE_DEFINITION = re.compile(r"^ {0,3}\[[^\]]+\]:\s*(<[^>]*>|\S+)")
HTML_ATTRIBUTE = re.compile(r"<(?:a|img)\b[^>]*?\b(?:href|src)\s*=\s*[\"']([^\"']*)[\"']", re.IGNORECASE)
HTML_ANCHOR = re.compile(r"<[a-z]+\b[^>]*?\b(?:id|name)\s*=\s*[\"']([^\"']+)[\"']", re.IGNORECASE)
HTML_TAG = re.compile(r"<[^>]+>")
LINE_ANCHOR = re.compile(r"^L\d+(-L\d+)?$")


def heading_text(markdown):
    """The text a heading renders to: links and images by their text, code
    spans by their content, emphasis marks and HTML tags gone."""
    text = re.sub(r"!?\[((?:[^\[\]]|\[[^\]]*\])*)\]\([^)]*\)", r"\1", markdown)
    rendered = []
    end = 0
    for span in CODE_SPAN.finditer(text):
        rendered += [plain_text(text[end:span.start()]), span.group(2).strip()]
        end = span.end()
    return "".join(rendered + [plain_text(text[end:])])


def plain_text(markdown):
    """Text outside code spans, without HTML tags and emphasis marks."""
    text = HTML_TAG.sub("", markdown)
    return re.sub(r"(\*+|(?<!\w)_+|_+(?!\w))", "", text)


def slug(text):
    """GitHub's anchor for a heading's text: lower case, every character but
    letters, marks, digits, underscores, hyphens and spaces dropped, spaces
    made hyphens."""
    kept = []
    for char in text.strip().lower():
        category = unicodedata.category(char)
        if char in " -_" or category[0] in "LMN":
            kept.append("-" if char == " " else char)
    return "".join(kept)


def prose_lines(text):
    """The lines outside fenced code blocks, with their line numbers."""
    fence = None
    for number, line in enumerate(text.splitlines(), 1):
        opening = FENCE.match(line)
        if fence is None and opening:
            fence = opening.group(1)[0] * len(opening.group(1))
        elif fence is not None and line.lstrip().startswith(fence) and not line.strip().strip(fence[0]):
            fence = None
        elif fence is None:
            yield number, line


def anchors(text):
    """Every anchor of a Markdown text: its headings' (duplicates numbered
    -1, -2, ... as GitHub numbers them) and explicit id or name attributes."""
    found = set()
    counts = {}
    previous = ""
    for _, line in prose_lines(text):
        heading = None
        atx = ATX_HEADING.match(line)
        if atx:
            heading = atx.group(2) or ""
        elif SETEXT_UNDERLINE.match(line) and previous.strip() and not previous.lstrip().startswith(("|", "-", "*", ">")):
            heading = previous.strip()
        if heading is not None:
            base = slug(heading_text(heading))
            count = counts.get(base, 0)
            counts[base] = count + 1
            found.add(base if count == 0 else "%s-%d" % (base, count))
        found.update(HTML_ANCHOR.findall(line))
        previous = "" if heading is not None else line
    return found


def targets(text):
    """(line number, target) of every link and image outside code."""
    for number, line in prose_lines(text):
        line = CODE_SPAN.sub("", line)
        for match in INLINE_LINK.finditer(line):
            yield number, match.group(1)
        definition = REFERENCE_DEFINITION.match(line)
        if definition:
            yield number, definition.group(1)
        for target in HTML_ATTRIBUTE.findall(line):
            yield number, target


def is_relative(target):
    return not (re.match(r"^[a-zA-Z][a-zA-Z0-9+.-]*:", target) or target.startswith("//"))


def broken_links(path, root):
    """One line per link of the Markdown file `path` that does not hold."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    problems = []
    for number, target in targets(text):
        target = target.strip("<>")
        if not is_relative(target):
            continue
        where = "%s:%d: %s" % (os.path.relpath(path, root), number, target)
        file_part, _, anchor = target.partition("#")
        file_part = urllib.parse.unquote(file_part.split("?", 1)[0])
        linked = os.path.normpath(os.path.join(os.path.dirname(path), file_part)) if file_part else path
        if os.path.relpath(linked, root).startswith(os.pardir):
            problems.append("%s: outside the repository" % where)
        elif not os.path.exists(linked):
            problems.append("%s: no such file" % where)
        elif anchor:
            problems += anchor_problem(where, linked, urllib.parse.unquote(anchor))
    return problems


def anchor_problem(where, linked, anchor):
    if linked.endswith(".md") and os.path.isfile(linked):
        with open(linked, encoding="utf-8") as f:
            if anchor in anchors(f.read()):
                return []
        return ["%s: no heading of %s has the anchor #%s" % (where, os.path.basename(linked), anchor)]
    if LINE_ANCHOR.match(anchor) and os.path.isfile(linked):
        return []
    return ["%s: #%s cannot point into %s" % (where, anchor, os.path.basename(linked))]
