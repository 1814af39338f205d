#include "failure_report.h"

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
        return {kExitFailed, "lmx-update: " + whatFailed + ": the printer's reply was malformed (no USB error)", advice};
    const LinkFailure& failure = record.Last();
    if (failure.error == LIBUSB_ERROR_ACCESS)
        return {kExitPermissionDenied, "lmx-update: permission denied: " + Cause(session, failure), PermissionAdvice()};
    if (PrinterWasMissing(failure))
        return {kExitNoPrinter, "lmx-update: no printer found: " + Cause(session, failure), kTextNoPrinterAdvice};
    if (failure.error == LIBUSB_ERROR_INTERRUPTED)
        return {kExitFailed, "lmx-update: " + whatFailed + ", aborted by a second Ctrl-C: " + Cause(session, failure),
                advice};
    return {kExitFailed, "lmx-update: " + whatFailed + ": " + Cause(session, failure), advice};
}

ExitCode ReportFailure(const Console& console, const FailureReport& report) {
    std::fprintf(console.err, "%s\n%s", report.line.c_str(), report.advice.c_str());
    std::fflush(console.err);
    return report.code;
}
