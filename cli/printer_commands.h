#pragma once
// The commands that talk to the printer.
#include "command_line.h"
#include "console.h"
#include "flash_hold.h"
#include "link/libusb_session.h"
#include "printer_record.h"

// Model, version and whether the update is needed, of the one printer
// attached or the one chosen.
CommandOutcome RunCheck(CLibusbSession& session, const CommandLine& line, const Console& console);

// The check, then the transfer with its progress, then the wait for the
// printer to leave the bus and the completion text.
CommandOutcome RunUpdate(CLibusbSession& session, const CommandLine& line, const Console& console,
                         CFlashHold& hold);

// The update of the printer chosen in the session (or the only one):
// surveyed, written when it needs it, followed until it has left the bus.
void UpdateChosenPrinter(CLibusbSession& session, const Console& console, CFlashHold& hold, PrinterRecord& record);
