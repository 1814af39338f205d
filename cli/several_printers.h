#pragma once
// The commands that take every printer on the bus in turn.
#include "console.h"
#include "flash_hold.h"
#include "link/libusb_session.h"
#include "printer_record.h"

// Each printer's port path, serial number, model, firmware version and
// whether it needs the update. Ends with the highest exit code of the
// printers (one that cannot be read: its failure's).
CommandOutcome RunList(CLibusbSession& session, const Console& console);

// update --all: every printer that needs the update, one after another,
// each followed by its port path until it has left the bus; a printer that
// fails does not stop the others, a second Ctrl-C does. Ends with a
// summary and the highest exit code of the printers.
CommandOutcome RunUpdateAll(CLibusbSession& session, const Console& console, CFlashHold& hold);
