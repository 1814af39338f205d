#include "several_printers.h"

#include "printer_commands.h"
#include "printer_selection.h"
#include "printer_survey.h"
#include "printer_table.h"
#include "text_format.h"
#include "translation.h"

namespace {

// The printers on the bus as records with their places, or false with the
// reason there are none in `outcome`.
bool StartRecords(CLibusbSession& session, const Console& console, CommandOutcome& outcome) {
    session.Failures().Clear();
    std::vector<PrinterPlace> places;
    if (!ListAttachedPrinters(session, console, places, outcome)) return false;
    if (places.empty()) {
        ReportNoPrinter(session, console, outcome);
        return false;
    }
    for (const PrinterPlace& place : places) {
        outcome.printers.push_back(PrinterRecord{});
        outcome.printers.back().place = place;
    }
    return true;
}

void ShowHeading(const Console& console, const PrinterRecord& record, bool first) {
    if (!first) std::fputc('\n', console.out);
    if (record.place.serial.empty())
        std::fprintf(console.out, Tr("USB port %s:\n"), record.place.portPath.c_str());
    else
        std::fprintf(console.out, Tr("USB port %s, serial number %s:\n"), record.place.portPath.c_str(),
                     record.place.serial.c_str());
}

bool AbortedByUser(const CLibusbSession& session, const PrinterRecord& record) {
    return record.result == PrinterResult::kFailed && session.Failures().HasFailure() &&
           session.Failures().Last().error == LIBUSB_ERROR_INTERRUPTED;
}

}  // namespace

CommandOutcome RunList(CLibusbSession& session, const Console& console) {
    CommandOutcome outcome;
    if (!StartRecords(session, console, outcome)) return outcome;
    for (PrinterRecord& record : outcome.printers) {
        session.ChoosePrinter(record.place.portPath);
        SurveyPrinter(session, console, record);
    }
    session.ChoosePrinter("");
    ShowPrinterList(console, outcome.printers);
    outcome.code = WorstCode(outcome.printers);
    return outcome;
}

CommandOutcome RunUpdateAll(CLibusbSession& session, const Console& console, CFlashHold& hold) {
    CommandOutcome outcome;
    if (!StartRecords(session, console, outcome)) return outcome;
    bool aborted = false;
    for (PrinterRecord& record : outcome.printers) {
        if (aborted) {
            record.result = PrinterResult::kNotStarted;
            record.code = kExitFailed;
            continue;
        }
        ShowHeading(console, record, &record == &outcome.printers.front());
        session.ChoosePrinter(record.place.portPath);
        UpdateChosenPrinter(session, console, hold, record);
        aborted = AbortedByUser(session, record);
    }
    session.ChoosePrinter("");
    std::fputc('\n', console.out);
    ShowUpdateSummary(console, outcome.printers);
    outcome.code = WorstCode(outcome.printers);
    return outcome;
}
