// lmx-update: the firmware update from a Linux command line.
#include <unistd.h>

#include <cstdio>

#include "command_line.h"
#include "exit_codes.h"
#include "flash_hold.h"
#include "json_report.h"
#include "link/libusb_session.h"
#include "logind_inhibitor.h"
#include "text_format.h"
#include "printer_commands.h"
#include "several_printers.h"
#include "translation.h"
#include "usage_text.h"

namespace {

// Only list, check and update reach this function, so every other value falls to the default.
const char* CommandName(Command command) {
    switch (command) {
        case Command::kList: return "list";
        case Command::kCheck: return "check";
        default: return "update";
    }
}

CommandOutcome RunPrinterCommand(const CommandLine& line, const Console& console) {
    CLibusbSession& session = SharedLibusbSession();
    // The hold is made for every printer command, but only the update paths receive it, so list
    // and check never engage it. TakeInhibitorLock is the function the hold is given for getting
    // its lock.
    CFlashHold hold(console, TakeInhibitorLock);
    switch (line.command) {
        case Command::kList: return RunList(session, console);
        case Command::kCheck: return RunCheck(session, line, console);
        default: return line.all ? RunUpdateAll(session, console, hold) : RunUpdate(session, line, console, hold);
    }
}

// With --json, standard output carries the document alone: the sentences
// meant for people go to standard error.
int RunWithOutput(const CommandLine& line) {
    // With --json both console streams are stderr and the terminal flag is false, so progress is
    // drawn as for a non-terminal. Otherwise the flag follows whether stdout is a terminal.
    const Console console = line.json ? Console{stderr, stderr, false}
                                      : Console{stdout, stderr, isatty(STDOUT_FILENO) == 1};
    const CommandOutcome outcome = RunPrinterCommand(line, console);
    if (line.json) {
        // Written once, after the command has finished, as a single line and flushed at once.
        std::fputs((JsonReport(CommandName(line.command), outcome) + "\n").c_str(), stdout);
        std::fflush(stdout);
    }
    return outcome.code;
}

// With --json, a script gets a document even for a line it got wrong.
int ReportUsageError(const CommandLine& line) {
    // The sentence for people goes to stderr whether or not --json is given.
    std::fprintf(stderr, Tr("lmx-update: %s\nTry 'lmx-update --help'.\n"), line.problem.c_str());
    if (!line.json) return kExitUsage;
    CommandOutcome outcome;
    outcome.code = kExitUsage;
    // The report repeats the problem behind the program's prefix, with no cause and no advice, and
    // the printers array stays empty.
    outcome.failure = FailureReport{kExitUsage, Format(Tr("lmx-update: %s"), line.problem.c_str()), "", ""};
    // commandWord is the word the user typed; when it is empty, the command is written as null.
    const char* command = line.commandWord.empty() ? nullptr : line.commandWord.c_str();
    std::fputs((JsonReport(command, outcome) + "\n").c_str(), stdout);
    std::fflush(stdout);
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
    StartTranslation();
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    switch (commandLine.command) {
        case Command::kList:
        case Command::kCheck:
        case Command::kUpdate: return RunWithOutput(commandLine);
        case Command::kHelp: std::fputs(Tr(kUsageText), stdout); return kExitOk;
        case Command::kVersion: std::fputs(kVersionText, stdout); return kExitOk;
        // kInvalid leaves the switch for the usage error below, and so would any value not listed.
        case Command::kInvalid: break;
    }
    return ReportUsageError(commandLine);
}
