#include "printer_survey.h"

#include "link/libusb_communication.h"
#include "logic/device_info.h"
#include "model_names.h"
#include "recorded_link.h"
#include "translation.h"
#include "user_texts.h"

namespace {

// A printer answers its information request at once; one that has said
// nothing for this long will not, and holds up the printers after it.
constexpr std::uint32_t kCheckTimeLimitMs = 5000;

}  // namespace

ExitCode RecordFailure(const Console& console, PrinterRecord& record, FailureReport report) {
    record.result = PrinterResult::kFailed;
    record.code = ReportFailure(console, report);
    record.failure = std::move(report);
    return record.code;
}

ExitCode SurveyPrinter(CLibusbSession& session, const Console& console, PrinterRecord& record) {
    session.Failures().Clear();
    // The verdict comes from the logic's own policy, on a link that keeps
    // the printer's answer; the model and version shown are the logic's
    // reading of that same answer.
    RecordedReads reads;
    int verdict = CHECK_FAILED;
    {
        CScopedLinkFactory recording([&session, &reads]() -> std::unique_ptr<ICommunicationBase> {
            auto link = std::make_unique<CLibusbCommunication>(session);
            link->SetTimeouts(kCheckTimeLimitMs, kCheckTimeLimitMs);
            return std::make_unique<CRecordingLink>(std::move(link), reads);
        });
        verdict = CheckFirmwareVersion();
    }
    CReplayLink answer(reads);
    PrinterSurvey& survey = record.survey;
    if (verdict == CHECK_FAILED || QueryDeviceInfo(answer, survey.modelCode, survey.firmwareVersion) != 1)
        return RecordFailure(console, record, DescribeFailure(session, Tr(kTextQueryFailed), Tr(kTextFailedAdvice)));
    record.surveyed = true;
    survey.updateNeeded = verdict == CHECK_UPDATE_NEEDED;
    record.result = survey.updateNeeded ? PrinterResult::kUpdateNeeded : PrinterResult::kUpToDate;
    record.code = kExitOk;
    return kExitOk;
}

void ShowSurvey(const Console& console, const PrinterSurvey& survey) {
    std::fprintf(console.out, Tr("Printer: %s\nFirmware version: %s\n"), ModelName(survey.modelCode).c_str(),
                 FirmwareVersionText(survey.firmwareVersion).c_str());
    std::fflush(console.out);
}
