#include "command_line.h"

#include "text_format.h"
#include "translation.h"

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    if (argc < 2) return {Command::kInvalid, Tr("no command given")};
    if (argc > 2) return {Command::kInvalid, Format(Tr("unexpected argument '%s'"), argv[2])};
    const std::string word = argv[1];
    if (word == "check") return {Command::kCheck, ""};
    if (word == "update") return {Command::kUpdate, ""};
    if (word == "--help" || word == "-h") return {Command::kHelp, ""};
    if (word == "--version") return {Command::kVersion, ""};
    return {Command::kInvalid, Format(Tr("unknown command '%s'"), word.c_str())};
}
