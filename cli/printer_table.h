#pragma once
// The tables of list and of update --all's summary: one line a printer,
// columns aligned on a terminal.
#include <vector>

#include "console.h"
#include "printer_record.h"

// USB port, serial number, model, firmware version, whether the update is needed.
void ShowPrinterList(const Console& console, const std::vector<PrinterRecord>& printers);

// USB port, model, the firmware version before the update, what became of it.
void ShowUpdateSummary(const Console& console, const std::vector<PrinterRecord>& printers);
