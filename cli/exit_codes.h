#pragma once
// What lmx-update's exit status tells a script. --help and docs/lmx-update.md list
// the same numbers.
enum ExitCode : int {
    kExitOk = 0,                // check: up to date; update: done, or nothing to do
    kExitUpdateNeeded = 1,      // check: the printer's firmware is older than ours
    kExitUsage = 2,             // the command line was not understood
    kExitNoPrinter = 3,         // no printer on the bus
    kExitSeveralPrinters = 4,   // more than one printer: refused
    kExitPermissionDenied = 5,  // the printer's device node may not be opened
    kExitFailed = 6,            // the printer did not answer as it should, or the update failed
};
