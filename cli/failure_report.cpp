#include "failure_report.h"

#include "text_format.h"
#include "translation.h"
#include "user_texts.h"

namespace {

bool PrinterWasMissing(const LinkFailure& failure) {
    // Gone from the list, or gone between listing and opening.
    if (failure.step == LinkStep::kFinding) return true;
    return failure.step == LinkStep::kOpening &&
           (failure.error == LIBUSB_ERROR_NO_DEVICE || failure.error == LIBUSB_ERROR_NOT_FOUND);
}

std::string Cause(const CLibusbSession& session, const LinkFailure& failure) {
    return std::string(LinkStepText(failure.step)) + ": " + session.Platform().error_name(failure.error);
}

}  // namespace

FailureReport DescribeFailure(const CLibusbSession& session, const std::string& whatFailed, const std::string& advice) {
    const LinkFailureRecord& record = session.Failures();
    if (!record.HasFailure())
        return {kExitFailed,
                Format(Tr("lmx-update: %s: the printer's reply was malformed (no USB error)"), whatFailed.c_str()),
                "", advice};
    const LinkFailure& failure = record.Last();
    if (failure.step == LinkStep::kIdentifying)
        return {kExitFailed, Format(Tr("lmx-update: the printer at %s has changed"), session.ChosenPort().c_str()), "",
                Tr(kTextPrinterChangedAdvice)};
    const std::string cause = Cause(session, failure);
    if (failure.error == LIBUSB_ERROR_ACCESS)
        return {kExitPermissionDenied, Format(Tr("lmx-update: permission denied: %s"), cause.c_str()), cause,
                PermissionAdvice()};
    if (PrinterWasMissing(failure))
        return {kExitNoPrinter, Format(Tr("lmx-update: no printer found: %s"), cause.c_str()), cause,
                Tr(kTextNoPrinterAdvice)};
    if (failure.error == LIBUSB_ERROR_INTERRUPTED)
        return {kExitFailed,
                Format(Tr("lmx-update: %s, aborted by a second Ctrl-C: %s"), whatFailed.c_str(), cause.c_str()),
                cause, advice};
    return {kExitFailed, Format(Tr("lmx-update: %s: %s"), whatFailed.c_str(), cause.c_str()), cause, advice};
}

ExitCode ReportFailure(const Console& console, const FailureReport& report) {
    std::fprintf(console.err, "%s\n%s", report.line.c_str(), report.advice.c_str());
    std::fflush(console.err);
    return report.code;
}
