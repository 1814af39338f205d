/*
 * Runs check and update for one chosen printer. Each begins with ChooseWithRecord, which selects
 * the printer in the session and appends its record, and then SurveyPrinter fills that record.
 * Update goes on to write the image through UpdateFirmware on links bound to the surveyed printer,
 * waits for the printer to leave the bus, and sets the record's result. The record is filled in
 * place, and its code becomes the outcome's.
 */
#include "printer_commands.h"

#include "bus_departure.h"
#include "failure_report.h"
#include "interrupt_guard.h"
#include "link/libusb_communication.h"
#include "logic/firmware_transfer.h"
#include "printer_selection.h"
#include "printer_survey.h"
#include "progress_display.h"
#include "recorded_link.h"
#include "same_printer_link.h"
#include "translation.h"
#include "user_texts.h"

namespace {

void Say(const Console& console, const char* text) {
    std::fputs(text, console.out);
    // Flushed at once, so the line appears before any long transfer or wait that follows it.
    std::fflush(console.out);
}

// On links that write to the checked printer only.
int TransferWithProgress(CLibusbSession& session, const Console& console, const PrinterSurvey& checked) {
    // While this factory is in scope, every link the logic opens wraps a libusb link in a
    // CSamePrinterLink given the survey just taken.
    CScopedLinkFactory samePrinter([&session, &checked]() -> std::unique_ptr<ICommunicationBase> {
        return std::make_unique<CSamePrinterLink>(std::make_unique<CLibusbCommunication>(session), session, checked);
    });
    CProgressDisplay display(console.out, console.outIsTerminal);
    display.OnStart();
    // Only 1 counts as success: UpdateChosenPrinter treats any other value as a failed transfer.
    const int result = UpdateFirmware(&display);
    display.OnFinish(result);
    return result;
}

// The image is written; the wait was given up at the user's second signal.
void RecordWaitGivenUp(const Console& console, PrinterRecord& record) {
    RecordFailure(console, record,
                  {kExitFailed,
                   Tr("lmx-update: the new firmware was sent, but the wait for the printer to leave the USB bus "
                      "was aborted by a second Ctrl-C"),
                   "", Tr(kTextFailedAdvice)});
}

// The printer chosen, and a record for it; kExitOk or why none is.
ExitCode ChooseWithRecord(CLibusbSession& session, const CommandLine& line, const Console& console,
                          CommandOutcome& outcome) {
    PrinterPlace place;
    const ExitCode chosen = ChoosePrinter(session, line, console, place, outcome);
    if (chosen != kExitOk) return chosen;
    // The record is appended only once a printer is chosen. On a refusal outcome.printers stays
    // empty, and outcome holds the failure and code that ChoosePrinter set.
    outcome.printers.push_back(PrinterRecord{});
    outcome.printers.back().place = place;
    return kExitOk;
}

}  // namespace

CommandOutcome RunCheck(CLibusbSession& session, const CommandLine& line, const Console& console) {
    CommandOutcome outcome;
    if (ChooseWithRecord(session, line, console, outcome) != kExitOk) return outcome;
    PrinterRecord& record = outcome.printers.back();
    if (SurveyPrinter(session, console, record) != kExitOk) {
        // RecordFailure has already set the record's code to the failure's.
        outcome.code = record.code;
        return outcome;
    }
    ShowSurvey(console, record.survey);
    if (record.survey.updateNeeded && line.ChoosesOne()) {
        // With others attached, a plain update would be refused.
        std::fprintf(console.out,
                     Tr("Update needed: yes. Run 'lmx-update update --device %s' to bring the firmware up to date.\n"),
                     record.place.portPath.c_str());
        // An update that is needed has its own exit code rather than success, and the record's
        // result stays kUpdateNeeded as the survey set it.
        outcome.code = record.code = kExitUpdateNeeded;
    } else if (record.survey.updateNeeded) {
        Say(console, Tr("Update needed: yes. Run 'lmx-update update' to bring the firmware up to date.\n"));
        outcome.code = record.code = kExitUpdateNeeded;
    } else {
        // An up-to-date printer leaves both codes at kExitOk, as SurveyPrinter set them.
        Say(console, Tr("Update needed: no. The printer's firmware is up to date.\n"));
    }
    return outcome;
}

void UpdateChosenPrinter(CLibusbSession& session, const Console& console, CFlashHold& hold, PrinterRecord& record) {
    if (SurveyPrinter(session, console, record) != kExitOk) return;
    ShowSurvey(console, record.survey);
    if (!record.survey.updateNeeded) {
        Say(console, Tr("Update needed: no. The printer's firmware is up to date; nothing to do.\n"));
        return;
    }
    Say(console, Tr("Update needed: yes.\n"));
    Say(console, Tr(kTextUpdating));
    // Cleared so that a failure described after the transfer comes from the transfer alone, not
    // from the survey.
    session.Failures().Clear();
    // From the first packet until the printer has left the bus.
    CInterruptGuard guard(session);
    // Engaged only once the image is certain to be written, and released on every path below, the
    // failure path included.
    hold.Engage();
    if (TransferWithProgress(session, console, record.survey) != 1) {
        hold.Release();
        // The record's result becomes kFailed, and its text is built from the failures the session
        // logged during the transfer.
        RecordFailure(console, record, DescribeFailure(session, Tr("the update failed"), Tr(kTextFailedAdvice)));
        return;
    }
    Say(console, Tr(kTextWaitingForRestart));
    // Followed by its port path: another printer on the bus does not keep
    // this wait going.
    const bool left = WaitUntilPrinterLeaves(session);
    hold.Release();
    if (!left) {
        RecordWaitGivenUp(console, record);
        return;
    }
    Say(console, Tr(kTextCompleted));
    // Only this path sets kUpdated; every earlier return leaves the survey's result or kFailed.
    record.result = PrinterResult::kUpdated;
    record.code = kExitOk;
}

CommandOutcome RunUpdate(CLibusbSession& session, const CommandLine& line, const Console& console,
                         CFlashHold& hold) {
    CommandOutcome outcome;
    if (ChooseWithRecord(session, line, console, outcome) != kExitOk) return outcome;
    PrinterRecord& record = outcome.printers.back();
    UpdateChosenPrinter(session, console, hold, record);
    // With a single printer, the outcome's code is simply that printer's code.
    outcome.code = record.code;
    return outcome;
}
