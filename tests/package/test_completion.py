"""Bash completion of lmx-update: it loads, offers what --help lists where
the command line takes it, completes --device and --serial from the
printers attached (emulated on a umockdev bus: run under umockdev-wrapper),
and bash-completion finds it where `cmake --install` puts it."""
import os
import subprocess
import sys
import unittest

from package_case import BUILD, SOURCE, accepted_words, help_sections, help_text, run, scratch_folder

sys.path.insert(0, os.path.join(SOURCE, "sim"))

SCRIPT = os.path.join(SOURCE, "cli", "lmx-update.bash-completion")

# Completes the line `lmx-update WORD...` (the last word being completed)
# with the function that `complete -p` names, as bash would on Tab.
COMPLETE = r'''
source "$1"; shift
registered=$(complete -p lmx-update) || exit 3
function=${registered#*-F }; function=${function%% *}
COMP_WORDS=(lmx-update "$@"); COMP_CWORD=$#
COMP_LINE="lmx-update $*"; COMP_POINT=${#COMP_LINE}
"$function" lmx-update "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


def offered(*words, env=None):
    result = subprocess.run(["bash", "--norc", "--noprofile", "-c", COMPLETE, "bash", SCRIPT, *words],
                            capture_output=True, text=True, check=True, env=env, timeout=60)
    return set(filter(None, result.stdout.splitlines()))


def listed_commands():
    """The words of --help's command section: the commands, --help, --version."""
    commands = help_sections(help_text())["commands"]
    return accepted_words("Commands:\n" + "\n".join(commands))


class Completion(unittest.TestCase):
    def test_registers_a_function_for_lmx_update(self):
        result = run(["bash", "--norc", "--noprofile", "-c", 'source "$1" && complete -p lmx-update', "bash", SCRIPT])
        self.assertRegex(result.stdout, r"^complete .*-F \S+ lmx-update$")

    def test_first_word_offers_the_commands_of_help(self):
        # -h is the short twin of --help; Tab offers the long one.
        self.assertEqual(offered(""), listed_commands() - {"-h"})

    def test_offers_what_the_command_line_takes_there(self):
        cases = (
            (("up",), {"update"}),
            (("--v",), {"--version"}),
            (("x",), set()),
            (("list", ""), {"--json"}),
            (("check", ""), {"--device", "--serial", "--json"}),
            (("update", ""), {"--device", "--serial", "--all", "--json"}),
            (("update", "--a"), {"--all"}),
            # One printer chosen one way, or all: the other ways are gone.
            (("update", "--all", ""), {"--json"}),
            (("update", "--device", "1-1", ""), {"--json"}),
            (("check", "--serial", "LMX0001", ""), {"--json"}),
            (("update", "--device", "=", "1-1", ""), {"--json"}),
            (("check", "--json", ""), {"--device", "--serial"}),
            (("update", "--json", "--all", ""), set()),
            # Options before the command: the command is still to come.
            (("--json", ""), {"list", "check", "update"}),
            (("--help", ""), set()),
            (("--version", ""), set()),
        )
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(offered(*words), expected)

    def test_every_word_of_help_is_offered_somewhere_and_nothing_else(self):
        everywhere = set()
        for words in (("",), ("list", ""), ("check", ""), ("update", "")):
            everywhere |= offered(*words)
        self.assertEqual(everywhere, accepted_words(help_text()) - {"-h"})

    def test_bash_completion_loads_the_installed_script(self):
        destdir = scratch_folder(self)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"], check=True, capture_output=True,
                       env=dict(os.environ, DESTDIR=destdir))
        share = os.path.join(destdir, "usr", "share")
        script = ('source /usr/share/bash-completion/bash_completion && __load_completion lmx-update && '
                  'complete -p lmx-update && shopt -s extdebug && declare -F _lmx_update')
        result = run(["bash", "--norc", "--noprofile", "-c", script],
                     XDG_DATA_DIRS=share, BASH_COMPLETION_USER_DIR=os.path.join(destdir, "nothing"))
        self.assertIn(os.path.join(share, "bash-completion", "completions", "lmx-update"), result.stdout)


class AttachedPrinters(unittest.TestCase):
    """--device and --serial complete from the printers on the bus, read
    from sysfs as the kernel shows them."""

    @classmethod
    def setUpClass(cls):
        if "libumockdev-preload" not in os.environ.get("LD_PRELOAD", ""):
            raise unittest.SkipTest("run under umockdev-wrapper")
        import usb_printer
        cls.bus = usb_printer.Bus()
        cls.bus.clear()
        cls.bus.add_printer(port="1-1", serial="LMX0001")
        cls.bus.add_printer(port="1-2.1", serial="LMX0002")
        cls.bus.add_printer(port="1-2.2")  # no serial number
        cls.bus.add_device(0x1234, 0x5678, port="1-3", serial="OTHER01")
        cls.env = cls.bus.program_environment()

    @classmethod
    def tearDownClass(cls):
        cls.bus.clear()

    def test_device_and_serial_values(self):
        cases = (
            (("update", "--device", ""), {"1-1", "1-2.1", "1-2.2"}),
            (("check", "--device", "1-2"), {"1-2.1", "1-2.2"}),
            (("update", "--device", "="), {"1-1", "1-2.1", "1-2.2"}),
            (("update", "--device", "=", "1-2.2"), {"1-2.2"}),
            (("update", "--serial", ""), {"LMX0001", "LMX0002"}),
            (("check", "--serial", "LMX0002"), {"LMX0002"}),
        )
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(offered(*words, env=self.env), expected)


if __name__ == "__main__":
    unittest.main()
