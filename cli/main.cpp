// lmx-update: the firmware update from a Linux command line.
#include <unistd.h>

#include <cstdio>

#include "command_line.h"
#include "exit_codes.h"
#include "link/libusb_session.h"
#include "printer_commands.h"
#include "translation.h"
#include "usage_text.h"

int main(int argc, char** argv) {
    StartTranslation();
    const CommandLine commandLine = ParseCommandLine(argc, argv);
    const Console console{stdout, stderr, isatty(STDOUT_FILENO) == 1};
    switch (commandLine.command) {
        case Command::kCheck: return RunCheck(SharedLibusbSession(), console);
        case Command::kUpdate: return RunUpdate(SharedLibusbSession(), console);
        case Command::kHelp: std::fputs(Tr(kUsageText), stdout); return kExitOk;
        case Command::kVersion: std::fputs(kVersionText, stdout); return kExitOk;
        case Command::kList:  // what the new options do follows
        case Command::kInvalid: break;
    }
    std::fprintf(stderr, Tr("lmx-update: %s\nTry 'lmx-update --help'.\n"), commandLine.problem.c_str());
    return kExitUsage;
}
