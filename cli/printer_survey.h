#pragma once
// The part that check, update and list share: the printer's model and
// firmware version, and whether that version needs the update, from one
// information exchange.
#include "console.h"
#include "exit_codes.h"
#include "link/libusb_session.h"
#include "printer_record.h"

// Asks the printer the links of `session` open and fills `record.survey`,
// or reports why it found nothing usable into `record` and on the console.
// Returns kExitOk or that failure's exit code.
ExitCode SurveyPrinter(CLibusbSession& session, const Console& console, PrinterRecord& record);

// "Printer: ...", "Firmware version: ...".
void ShowSurvey(const Console& console, const PrinterSurvey& survey);

// Puts a failure into the record and onto the console; returns its code.
ExitCode RecordFailure(const Console& console, PrinterRecord& record, FailureReport report);
