#include "printer_survey.h"

#include "failure_report.h"
#include "link/libusb_printer_discovery.h"
#include "logic/device_info.h"
#include "model_names.h"
#include "translation.h"
#include "user_texts.h"

namespace {

const char kQueryFailed[] = N_("could not read the printer's model and firmware version");

// Two printers make an update unsafe, so even a check refuses them: the
// answer would be about one of them only.
ExitCode CheckOnePrinter(CLibusbSession& session, const Console& console) {
    const int printers = CountPrinters(session);
    if (printers < 0) {
        session.Failures().Record(session.Context() ? LinkStep::kListing : LinkStep::kStarting, printers);
        return ReportFailure(console,
                             DescribeFailure(session, Tr("could not list the USB devices"), Tr(kTextFailedAdvice)));
    }
    if (printers == 0) {
        session.Failures().Record(LinkStep::kFinding, LIBUSB_ERROR_NO_DEVICE);
        return ReportFailure(console, DescribeFailure(session, Tr(kQueryFailed), Tr(kTextFailedAdvice)));
    }
    if (printers > 1) {
        std::fprintf(console.err, Tr("lmx-update: %d printers are attached; refusing to go on.\n"), printers);
        std::fputs(Tr(kTextSeveralPrintersAdvice), console.err);
        return kExitSeveralPrinters;
    }
    return kExitOk;
}

}  // namespace

ExitCode SurveyPrinter(CLibusbSession& session, const Console& console, PrinterSurvey& survey) {
    session.Failures().Clear();
    const ExitCode one = CheckOnePrinter(session, console);
    if (one != kExitOk) return one;

    if (ReadDeviceInfo(survey.modelCode, survey.firmwareVersion) != 1)
        return ReportFailure(console, DescribeFailure(session, Tr(kQueryFailed), Tr(kTextFailedAdvice)));
    std::fprintf(console.out, Tr("Printer: %s\nFirmware version: %s\n"), ModelName(survey.modelCode).c_str(),
                 FirmwareVersionText(survey.firmwareVersion).c_str());
    std::fflush(console.out);

    // The verdict comes from the logic's own policy, which asks the printer
    // again: nothing read from it is kept between operations.
    const int verdict = CheckFirmwareVersion();
    if (verdict == CHECK_FAILED)
        return ReportFailure(console, DescribeFailure(session, Tr(kQueryFailed), Tr(kTextFailedAdvice)));
    survey.updateNeeded = verdict == CHECK_UPDATE_NEEDED;
    return kExitOk;
}
