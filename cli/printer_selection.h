#pragma once
// Which printer check and update talk to. Without --device or --serial: the
// one printer attached; two or more are refused. With one of them: the
// printer it names. Either way it is chosen in the session by its port path
// and serial number, so that every link the update logic opens from then on
// opens that printer and no other.
#include "command_line.h"
#include "console.h"
#include "exit_codes.h"
#include "link/libusb_session.h"
#include "printer_record.h"

// Fills `place` and returns kExitOk; otherwise reports why no printer is chosen
// into `outcome` and on the console and returns that exit code.
ExitCode ChoosePrinter(CLibusbSession& session, const CommandLine& line, const Console& console,
                       PrinterPlace& place, CommandOutcome& outcome);

// Every printer on the bus, or the failure of listing them reported into
// `outcome` and on the console (then returns false).
bool ListAttachedPrinters(CLibusbSession& session, const Console& console, std::vector<PrinterPlace>& printers,
                          CommandOutcome& outcome);

// Records that no printer is attached, as check and update say it.
ExitCode ReportNoPrinter(CLibusbSession& session, const Console& console, CommandOutcome& outcome);
