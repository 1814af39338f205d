"""Bash completion of lmx-update: it loads, offers what --help lists, and
bash-completion finds it where `cmake --install` puts it."""
import os
import subprocess
import unittest

from package_case import BUILD, SOURCE, accepted_words, help_text, run, scratch_folder

SCRIPT = os.path.join(SOURCE, "cli", "lmx-update.bash-completion")

# Completes the line `lmx-update WORD...` (the last word being completed)
# with the function that `complete -p` names, as bash would on Tab.
COMPLETE = r'''
source "$1"; shift
spec=$(complete -p lmx-update) || exit 3
function=${spec#*-F }; function=${function%% *}
COMP_WORDS=(lmx-update "$@"); COMP_CWORD=$#
COMP_LINE="lmx-update $*"; COMP_POINT=${#COMP_LINE}
"$function" lmx-update "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
printf '%s\n' "${COMPREPLY[@]}"
'''


def offered(*words, **env):
    result = run(["bash", "--norc", "--noprofile", "-c", COMPLETE, "bash", SCRIPT, *words], **env)
    return set(filter(None, result.stdout.splitlines()))


class Completion(unittest.TestCase):
    def test_registers_a_function_for_lmx_update(self):
        result = run(["bash", "--norc", "--noprofile", "-c", 'source "$1" && complete -p lmx-update', "bash", SCRIPT])
        self.assertRegex(result.stdout, r"^complete .*-F \S+ lmx-update$")

    def test_first_word_offers_every_command_and_option_of_help(self):
        words = accepted_words(help_text())
        # -h is the short twin of --help; Tab offers the long one.
        self.assertEqual(offered(""), words - {"-h"})

    def test_words_complete_from_their_beginning(self):
        cases = (
            (("up",), {"update"}),
            (("ch",), {"check"}),
            (("--v",), {"--version"}),
            (("x",), set()),
        )
        for words, expected in cases:
            with self.subTest(words=words):
                self.assertEqual(offered(*words), expected)

    def test_nothing_after_help_or_version(self):
        for words in (("--help", ""), ("--version", "")):
            with self.subTest(words=words):
                self.assertEqual(offered(*words), set())

    def test_bash_completion_loads_the_installed_script(self):
        destdir = scratch_folder(self)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", "/usr"], check=True, capture_output=True, env=dict(os.environ, DESTDIR=destdir))
        share = os.path.join(destdir, "usr", "share")
        script = ('source /usr/share/bash-completion/bash_completion && __load_completion lmx-update && '
                  'complete -p lmx-update && shopt -s extdebug && declare -F _lmx_update')
        result = run(["bash", "--norc", "--noprofile", "-c", script],
                     XDG_DATA_DIRS=share, BASH_COMPLETION_USER_DIR=os.path.join(destdir, "nothing"))
        self.assertIn(os.path.join(share, "bash-completion", "completions", "lmx-update"), result.stdout)


if __name__ == "__main__":
    unittest.main()
