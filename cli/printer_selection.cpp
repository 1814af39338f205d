/*
 * Lists the printers on the bus and filters them by the --device port path and the --serial
 * number. It then either selects the single match in the session or refuses. Every refusal goes
 * through Refuse, which prints the report, stores it as the outcome's failure and sets the
 * outcome's code, so callers only pass that code on. Failures from the USB layer are first logged
 * in the session and then turned into text by DescribeFailure.
 */
#include "printer_selection.h"

#include "failure_report.h"
#include "link/libusb_printer_discovery.h"
#include "text_format.h"
#include "translation.h"
#include "user_texts.h"

namespace {

ExitCode Refuse(const Console& console, CommandOutcome& outcome, FailureReport report) {
    // The report is printed first and only then moved into the outcome.
    outcome.code = ReportFailure(console, report);
    outcome.failure = std::move(report);
    return outcome.code;
}

// Two printers make an update unsafe, so even a check refuses them: the
// answer would be about one of them only.
ExitCode RefuseSeveral(const Console& console, CommandOutcome& outcome, int printers) {
    return Refuse(console, outcome,
                  {kExitSeveralPrinters,
                   Format(Tr("lmx-update: %d printers are attached; refusing to go on."), printers), "",
                   std::string(Tr(kTextSeveralPrintersAdvice)) + Tr(kTextChoosePrinterAdvice)});
}

ExitCode ReportListingFailure(CLibusbSession& session, const Console& console, CommandOutcome& outcome, int error) {
    // With no libusb context the failure is logged as happening while starting libusb, otherwise
    // while listing devices; DescribeFailure reads this step back.
    session.Failures().Record(session.Context() ? LinkStep::kListing : LinkStep::kStarting, error);
    return Refuse(console, outcome,
                  DescribeFailure(session, Tr("could not list the USB devices"), Tr(kTextFailedAdvice)));
}

std::vector<PrinterPlace> Matching(const std::vector<PrinterPlace>& printers, const CommandLine& line) {
    std::vector<PrinterPlace> matches;
    for (const PrinterPlace& printer : printers) {
        // An empty option matches every printer; when both options are given, a printer must match
        // both.
        if (!line.devicePath.empty() && printer.portPath != line.devicePath) continue;
        if (!line.serial.empty() && printer.serial != line.serial) continue;
        matches.push_back(printer);
    }
    return matches;
}

ExitCode ReportNoneMatching(const Console& console, CommandOutcome& outcome, const CommandLine& line) {
    // When a port path is given, it names the failure even if a serial was given too.
    const std::string what = line.devicePath.empty()
                                 ? Format(Tr("no printer has the serial number %s"), line.serial.c_str())
                                 : Format(Tr("no printer at USB port %s"), line.devicePath.c_str());
    return Refuse(console, outcome,
                  {kExitNoPrinter, "lmx-update: " + what, "", Tr(kTextListPrintersAdvice)});
}

}  // namespace

ExitCode ReportNoPrinter(CLibusbSession& session, const Console& console, CommandOutcome& outcome) {
    // Logged as if the finding step had failed with LIBUSB_ERROR_NO_DEVICE, and then described
    // from that log entry.
    session.Failures().Record(LinkStep::kFinding, LIBUSB_ERROR_NO_DEVICE);
    return Refuse(console, outcome,
                  DescribeFailure(session, Tr(kTextQueryFailed), Tr(kTextFailedAdvice)));
}

bool ListAttachedPrinters(CLibusbSession& session, const Console& console, std::vector<PrinterPlace>& printers,
                          CommandOutcome& outcome) {
    const int listed = ListPrinters(session, printers);
    // ListPrinters returns 0 on success; any other value is logged as the listing error.
    if (listed == 0) return true;
    ReportListingFailure(session, console, outcome, listed);
    return false;
}

ExitCode ChoosePrinter(CLibusbSession& session, const CommandLine& line, const Console& console,
                       PrinterPlace& place, CommandOutcome& outcome) {
    // Cleared first, so only failures from this choice are described.
    session.Failures().Clear();
    std::vector<PrinterPlace> printers;
    if (!ListAttachedPrinters(session, console, printers, outcome)) return outcome.code;
    const std::vector<PrinterPlace> matches = Matching(printers, line);
    // With no option given, matches holds every printer: none leads to the no-printer report, and
    // two or more are refused.
    if (!line.ChoosesOne()) {
        if (matches.empty()) return ReportNoPrinter(session, console, outcome);
        if (matches.size() > 1) return RefuseSeveral(console, outcome, static_cast<int>(matches.size()));
    }
    if (matches.empty()) return ReportNoneMatching(console, outcome, line);
    // Here an option was given. For example, a --serial that two printers share gives 2 matches,
    // and the advice is to choose by port.
    if (matches.size() > 1)
        return Refuse(console, outcome,
                      {kExitSeveralPrinters,
                       Format(Tr("lmx-update: %d printers have the serial number %s; refusing to go on."),
                              static_cast<int>(matches.size()), line.serial.c_str()),
                       "", Tr(kTextChooseByPortAdvice)});
    // Every link from now on opens this printer, and only while it is still
    // the one listed here: a printer plugged in later, at another port or
    // at this one, is never written and never delays the end.
    place = matches.front();
    session.ChoosePrinter(place.portPath, place.serial);
    return kExitOk;
}
