#pragma once
// What a command came to, printer by printer: what update --all sums up and
// what --json prints.
#include <cstdint>
#include <optional>
#include <vector>

#include "exit_codes.h"
#include "failure_report.h"
#include "link/libusb_printer_discovery.h"

struct PrinterSurvey {
    std::uint16_t modelCode = 0;
    std::uint16_t firmwareVersion = 0;
    bool updateNeeded = false;
};

enum class PrinterResult {
    kUpToDate,      // check or update: nothing to do
    kUpdateNeeded,  // check or list: the update would write a new firmware
    kUpdated,       // update: written, and the printer has left the bus
    kFailed,        // see `failure`
    kNotStarted,    // update --all: given up before its turn (a second Ctrl-C)
};

struct PrinterRecord {
    PrinterPlace place;     // the port path is empty when it was not looked up
    bool surveyed = false;  // `survey` holds what the printer said
    PrinterSurvey survey;
    PrinterResult result = PrinterResult::kFailed;
    ExitCode code = kExitOk;
    std::optional<FailureReport> failure;
};

struct CommandOutcome {
    std::vector<PrinterRecord> printers;
    // A failure that concerns no single printer: none found, several
    // refused, none at the chosen port, the bus not readable.
    std::optional<FailureReport> failure;
    ExitCode code = kExitOk;
};

// The highest exit code of the printers: what a command over several ends with.
ExitCode WorstCode(const std::vector<PrinterRecord>& printers);
