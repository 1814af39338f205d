#pragma once
// What the user asked for on the command line.
#include <string>

enum class Command { kCheck, kUpdate, kHelp, kVersion, kInvalid };

struct CommandLine {
    Command command = Command::kInvalid;
    std::string problem;  // for kInvalid: what was wrong, in one line
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
