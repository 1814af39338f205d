#pragma once
// The part that check and update share: exactly one printer on the bus, its
// model and firmware version, and whether that version needs the update.
#include <cstdint>

#include "console.h"
#include "exit_codes.h"
#include "link/libusb_session.h"

struct PrinterSurvey {
    std::uint16_t modelCode = 0;
    std::uint16_t firmwareVersion = 0;
    bool updateNeeded = false;
};

// Prints what it found ("Printer: ...", "Firmware version: ...") and returns
// kExitOk, or reports why it found nothing usable and returns that exit code.
ExitCode SurveyPrinter(CLibusbSession& session, const Console& console, PrinterSurvey& survey);
