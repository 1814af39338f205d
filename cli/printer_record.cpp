/*
 * Picks the highest ExitCode among the records, or kExitOk when there are none.
 */
#include "printer_record.h"

#include <algorithm>

ExitCode WorstCode(const std::vector<PrinterRecord>& printers) {
    ExitCode worst = kExitOk;
    for (const PrinterRecord& record : printers) worst = std::max(worst, record.code);
    return worst;
}
