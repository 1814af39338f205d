"""What the packaging tests share: where the built program, its build folder
and its sources are, how to run a program in a given language, and what
lmx-update's --help says it accepts."""
import os
import re
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("LMX_BUILD_DIR", os.path.join(SOURCE, "build", "native"))
PROGRAM = os.environ.get("LMX_UPDATE", os.path.join(BUILD, "cli", "lmx-update"))
MANUAL = os.environ.get("LMX_MANUAL", os.path.join(BUILD, "cli", "lmx-update.1"))
SCRATCH = os.environ.get("LMX_SCRATCH", os.path.join(BUILD, "tests", "package"))

ENGLISH = "C.UTF-8"
JAPANESE = "ja_JP.UTF-8"

# What `cmake --install` puts under the prefix, with each file's mode.
INSTALLED_FILES = {
    "bin/lmx-update": 0o755,
    "lib/udev/rules.d/70-lmx-printer.rules": 0o644,
    "share/locale/ja/LC_MESSAGES/lmx-update.mo": 0o644,
    "share/man/man1/lmx-update.1": 0o644,
    "share/bash-completion/completions/lmx-update": 0o644,
    "share/metainfo/example.brisel.lmx_update.metainfo.xml": 0o644,
}


def environment(language=ENGLISH, **extra):
    env = dict(os.environ, LC_ALL=language, **extra)
    env.pop("LANGUAGE", None)
    return env


def run(args, language=ENGLISH, check=True, **extra_env):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, check=check,
                          env=environment(language, **extra_env))


def scratch_folder(test):
    """A fresh folder for one test, removed afterwards."""
    os.makedirs(SCRATCH, exist_ok=True)
    folder = tempfile.TemporaryDirectory(dir=SCRATCH)
    test.addCleanup(folder.cleanup)
    return folder.name


def has_japanese_locale():
    return "ja_jp.utf8" in subprocess.run(["locale", "-a"], capture_output=True, text=True).stdout.lower()


def help_text(program=PROGRAM, language=ENGLISH):
    return run([program, "--help"], language=language).stdout


def help_sections(text):
    """{section title: [its indented lines]} of a --help text."""
    sections, title = {}, None
    for line in text.splitlines():
        if line and not line.startswith(" ") and line.endswith(":"):
            title = line[:-1].lower()
            sections[title] = []
        elif title is not None and line.startswith("  "):
            sections[title].append(line)
    return sections


def accepted_words(text):
    """Commands and options that a --help text lists: the head of each entry
    of its command and option sections ("  check   ...", "  -h, --help  ...",
    "  --device PATH  ...")."""
    words = set()
    for title, lines in help_sections(text).items():
        if not (title.startswith("command") or title.startswith("option")):
            continue
        # An entry starts two spaces in; deeper lines continue the one above.
        for line in (line for line in lines if re.match(r"  \S", line)):
            head = re.split(r"\s{2,}", line.strip())[0]
            for item in head.split(", "):
                word = re.split(r"[ =]", item)[0]
                if re.fullmatch(r"--?[a-z][a-z-]*|[a-z][a-z-]*", word):
                    words.add(word)
    return words


def exit_statuses(text):
    """The numbers of the exit status table of a --help text."""
    lines = help_sections(text).get("exit status", [])
    return {int(match.group(1)) for match in (re.match(r"\s+(\d+)\s", line) for line in lines) if match}


def project_version():
    with open(os.path.join(SOURCE, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"^project\(\S+ VERSION (\S+)", f.read(), re.M).group(1)
