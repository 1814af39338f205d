#include "several_printers.h"

#include "interrupt_guard.h"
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

// The printer at the record's port now, with its own serial number: one
// swapped there since the listing is checked, written and reported as what
// it is, and the links refuse any other.
void ChooseRecordsPrinter(CLibusbSession& session, PrinterRecord& record) {
    record.place.serial = session.Platform().port_serial(record.place.portPath);
    session.ChoosePrinter(record.place.portPath, record.place.serial);
}

}  // namespace

CommandOutcome RunList(CLibusbSession& session, const Console& console) {
    CommandOutcome outcome;
    if (!StartRecords(session, console, outcome)) return outcome;
    for (PrinterRecord& record : outcome.printers) {
        session.ChoosePrinter(record.place.portPath, record.place.serial);
        SurveyPrinter(session, console, record);
    }
    session.ChooseAnyPrinter();
    ShowPrinterList(console, outcome.printers);
    outcome.code = WorstCode(outcome.printers);
    return outcome;
}

CommandOutcome RunUpdateAll(CLibusbSession& session, const Console& console, CFlashHold& hold) {
    CommandOutcome outcome;
    if (!StartRecords(session, console, outcome)) return outcome;
    // The whole run, checks and waits included: a signal that ended it
    // between printers would leave no summary, and no document for a script.
    CInterruptGuard guard(session);
    for (PrinterRecord& record : outcome.printers) {
        if (CInterruptGuard::StopRequested()) {
            record.result = PrinterResult::kNotStarted;
            record.code = kExitFailed;
            continue;
        }
        ChooseRecordsPrinter(session, record);
        ShowHeading(console, record, &record == &outcome.printers.front());
        UpdateChosenPrinter(session, console, hold, record);
    }
    session.ChooseAnyPrinter();
    std::fputc('\n', console.out);
    ShowUpdateSummary(console, outcome.printers);
    outcome.code = WorstCode(outcome.printers);
    return outcome;
}
