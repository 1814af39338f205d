#include "command_line.h"

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    if (argc < 2) return {Command::kInvalid, "no command given"};
    if (argc > 2) return {Command::kInvalid, std::string("unexpected argument '") + argv[2] + "'"};
    const std::string word = argv[1];
    if (word == "check") return {Command::kCheck, ""};
    if (word == "update") return {Command::kUpdate, ""};
    if (word == "--help" || word == "-h") return {Command::kHelp, ""};
    if (word == "--version") return {Command::kVersion, ""};
    return {Command::kInvalid, "unknown command '" + word + "'"};
}
