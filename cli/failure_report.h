#pragma once
// A failed operation told in one line, with the exit code it ends in. The
// cause comes from the link's failure record; a reply the logic rejected
// leaves no record and is named as such.
#include <string>

#include "console.h"
#include "exit_codes.h"
#include "link/libusb_session.h"

struct FailureReport {
    ExitCode code = kExitFailed;
    std::string line;    // "lmx-update: <what>: <step>: LIBUSB_ERROR_..."
    std::string cause;   // "<step>: LIBUSB_ERROR_...", in English; empty without a USB error
    std::string advice;  // what the user can do, one or more lines
};

// `whatFailed`: the operation in a few words ("could not read the printer's
// model and version"); `advice`: what to do when it is none of the causes
// that have their own advice (no printer, permission). Both come translated;
// the cause (the link's step and libusb's error name) stays in English, as
// the words to search for.
FailureReport DescribeFailure(const CLibusbSession& session, const std::string& whatFailed, const std::string& advice);

// Writes the report to the console's error side and returns its exit code.
ExitCode ReportFailure(const Console& console, const FailureReport& report);
