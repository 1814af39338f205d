#pragma once
// What --json prints: one document a command, on standard output. Its
// fields are described in docs/lmx-update.md.
#include <string>

#include "printer_record.h"

// `command`: "list", "check" or "update"; null for a command line that named
// none.
std::string JsonReport(const char* command, const CommandOutcome& outcome);
