#include "command_line.h"

#include <cstring>
#include <utility>

#include "text_format.h"
#include "translation.h"

namespace {

// What an invalid line still tells: whether it asked for a JSON document,
// and for which command, so that a script gets its document all the same.
CommandLine InvalidLine(int argc, const char* const* argv, const std::string& problem) {
    CommandLine line;
    line.problem = problem;
    for (int at = 1; at < argc; ++at) {
        const std::string arg = argv[at];
        if (arg == "--json") line.json = true;
        if (line.commandWord.empty() && (arg == "list" || arg == "check" || arg == "update")) line.commandWord = arg;
    }
    return line;
}

bool ReadCommandWord(const std::string& word, Command& command) {
    if (word == "list") command = Command::kList;
    else if (word == "check") command = Command::kCheck;
    else if (word == "update") command = Command::kUpdate;
    else if (word == "--help" || word == "-h") command = Command::kHelp;
    else if (word == "--version") command = Command::kVersion;
    else return false;
    return true;
}

// "--device PATH" or "--device=PATH". Returns false when `arg` is not this
// option; `value` stays empty when the option lacks its value. A word after
// it that is an option ("--device --json") is not its value: a path or a
// serial number that starts with '-' is written "--device=-...".
bool ReadValueOption(const char* name, int argc, const char* const* argv, int& at, std::string& value, bool& given) {
    const std::size_t length = std::strlen(name);
    const char* arg = argv[at];
    if (std::strncmp(arg, name, length) != 0) return false;
    if (arg[length] == '=') {
        value = arg + length + 1;
    } else if (arg[length] == '\0') {
        if (at + 1 < argc && argv[at + 1][0] != '-') value = argv[++at];
    } else {
        return false;
    }
    given = true;
    return true;
}

// Options that contradict each other or the command, in one line; empty
// when the combination makes sense.
std::string Contradiction(const CommandLine& line) {
    if (!line.devicePath.empty() && !line.serial.empty())
        return Tr("--device and --serial cannot be used together");
    if (line.all && line.command != Command::kUpdate) return Tr("--all only goes with update");
    if (line.all && line.ChoosesOne()) return Tr("--all cannot be used with --device or --serial");
    if (line.command == Command::kList && line.ChoosesOne())
        return Tr("list shows every printer; it takes no --device or --serial");
    return "";
}

}  // namespace

CommandLine ParseCommandLine(int argc, const char* const* argv) {
    const auto Invalid = [argc, argv](const std::string& problem) { return InvalidLine(argc, argv, problem); };
    if (argc < 2) return Invalid(Tr("no command given"));
    CommandLine line;
    bool haveCommand = false;
    for (int at = 1; at < argc; ++at) {
        const std::string arg = argv[at];
        bool given = false;
        for (const auto& [name, value] : {std::pair{"--device", &line.devicePath}, std::pair{"--serial", &line.serial}}) {
            if (!ReadValueOption(name, argc, argv, at, *value, given)) continue;
            if (value->empty()) return Invalid(Format(Tr("option '%s' needs a value"), name));
            break;
        }
        if (given) continue;
        Command command = Command::kInvalid;
        if (arg == "--all") {
            line.all = true;
        } else if (arg == "--json") {
            line.json = true;
        } else if (!haveCommand && ReadCommandWord(arg, command)) {
            // --help and --version stand alone, as they always have.
            if ((command == Command::kHelp || command == Command::kVersion) && argc > 2)
                return Invalid(Format(Tr("unexpected argument '%s'"), argv[at == 1 ? 2 : 1]));
            line.command = command;
            haveCommand = true;
        } else if (arg.size() > 1 && arg[0] == '-') {
            return Invalid(Format(Tr("unknown option '%s'"), arg.c_str()));
        } else if (!haveCommand) {
            return Invalid(Format(Tr("unknown command '%s'"), arg.c_str()));
        } else {
            return Invalid(Format(Tr("unexpected argument '%s'"), arg.c_str()));
        }
    }
    if (!haveCommand) return Invalid(Tr("no command given"));
    const std::string contradiction = Contradiction(line);
    if (!contradiction.empty()) return Invalid(contradiction);
    return line;
}
