#include "printer_commands.h"

#include "bus_departure.h"
#include "failure_report.h"
#include "interrupt_guard.h"
#include "logic/firmware_transfer.h"
#include "printer_survey.h"
#include "progress_display.h"
#include "translation.h"
#include "user_texts.h"

namespace {

void Say(const Console& console, const char* text) {
    std::fputs(text, console.out);
    std::fflush(console.out);
}

int TransferWithProgress(CLibusbSession& session, const Console& console) {
    CProgressDisplay display(console.out, console.outIsTerminal);
    CInterruptGuard guard(session);
    display.OnStart();
    const int result = UpdateFirmware(&display);
    display.OnFinish(result);
    return result;
}

}  // namespace

ExitCode RunCheck(CLibusbSession& session, const Console& console) {
    PrinterSurvey survey;
    const ExitCode found = SurveyPrinter(session, console, survey);
    if (found != kExitOk) return found;
    if (survey.updateNeeded) {
        Say(console, Tr("Update needed: yes. Run 'lmx-update update' to bring the firmware up to date.\n"));
        return kExitUpdateNeeded;
    }
    Say(console, Tr("Update needed: no. The printer's firmware is up to date.\n"));
    return kExitOk;
}

ExitCode RunUpdate(CLibusbSession& session, const Console& console) {
    PrinterSurvey survey;
    const ExitCode found = SurveyPrinter(session, console, survey);
    if (found != kExitOk) return found;
    if (!survey.updateNeeded) {
        Say(console, Tr("Update needed: no. The printer's firmware is up to date; nothing to do.\n"));
        return kExitOk;
    }
    Say(console, Tr("Update needed: yes.\n"));
    Say(console, Tr(kTextUpdating));
    session.Failures().Clear();
    if (TransferWithProgress(session, console) != 1)
        return ReportFailure(console, DescribeFailure(session, Tr("the update failed"), Tr(kTextFailedAdvice)));
    Say(console, Tr(kTextWaitingForRestart));
    WaitUntilPrinterLeaves(session);
    Say(console, Tr(kTextCompleted));
    return kExitOk;
}
