#pragma once
// What the user asked for on the command line.
#include <string>

enum class Command { kList, kCheck, kUpdate, kHelp, kVersion, kInvalid };

struct CommandLine {
    Command command = Command::kInvalid;
    std::string devicePath;  // --device: a USB port path as Linux names it ("1-2.3")
    std::string serial;      // --serial
    bool all = false;        // --all: every printer that needs the update
    bool json = false;       // --json: one JSON document on standard output
    std::string problem;     // for kInvalid: what was wrong, in one line
    std::string commandWord; // for kInvalid: the command it named, if any ("check")

    bool ChoosesOne() const { return !devicePath.empty() || !serial.empty(); }
};

CommandLine ParseCommandLine(int argc, const char* const* argv);
