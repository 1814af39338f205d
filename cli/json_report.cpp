/*
 * Builds the --json document from a CommandOutcome: one object for the command, holding one nested
 * object for each PrinterRecord in the order the command stored them, then the failure and exit
 * code that belong to the command as a whole. Every value comes from the json_text helpers and is
 * already JSON text. Where a printer gave no answer, the surveyed flag turns its fields into null
 * rather than zeros.
 */
#include "json_report.h"

#include "json_text.h"
#include "logic/device_info.h"

namespace {

// kFailed breaks to the return below, so it and any value not listed here are both named failed.
const char* ResultName(PrinterResult result) {
    switch (result) {
        case PrinterResult::kUpToDate: return "up-to-date";
        case PrinterResult::kUpdateNeeded: return "update-needed";
        case PrinterResult::kUpdated: return "updated";
        case PrinterResult::kNotStarted: return "not-started";
        case PrinterResult::kFailed: break;
    }
    return "failed";
}

// The model's name where it has one; scripts read the code for the others.
std::string ModelJson(const PrinterRecord& record) {
    // Checked first, so an unsurveyed record is null whatever its survey fields hold.
    if (!record.surveyed) return "null";
    switch (record.survey.modelCode) {
        case MODEL_A: return JsonString("LMX-A20");
        case MODEL_B: return JsonString("LMX-B20");
        default: return "null";
    }
}

std::string FailureJson(const std::optional<FailureReport>& failure) {
    if (!failure) return "null";
    // An empty cause is written as null rather than as an empty string.
    return JsonObject({{"message", JsonString(failure->line)},
                       {"cause", JsonStringOrNull(failure->cause, !failure->cause.empty())}});
}

std::string PrinterJson(const PrinterRecord& record) {
    const PrinterPlace& place = record.place;
    const bool surveyed = record.surveyed;
    // For example, a printer whose survey failed has model, model_code, firmware_version and
    // update_needed all null, result "failed" and its error object. An empty port path or serial
    // is null as well.
    return JsonObject({
        {"path", JsonStringOrNull(place.portPath, !place.portPath.empty())},
        {"serial", JsonStringOrNull(place.serial, !place.serial.empty())},
        {"model", ModelJson(record)},
        {"model_code", JsonNumberOrNull(record.survey.modelCode, surveyed)},
        {"firmware_version", JsonNumberOrNull(record.survey.firmwareVersion, surveyed)},
        {"update_needed", surveyed ? JsonBool(record.survey.updateNeeded) : "null"},
        {"result", JsonString(ResultName(record.result))},
        {"error", FailureJson(record.failure)},
        {"exit_code", std::to_string(record.code)},
    });
}

}  // namespace

// The top-level error and exit_code are the outcome's own, separate from each printer's, and a
// null command is written as JSON null.
std::string JsonReport(const char* command, const CommandOutcome& outcome) {
    std::vector<std::string> printers;
    for (const PrinterRecord& record : outcome.printers) printers.push_back(PrinterJson(record));
    return JsonObject({
        {"command", command ? JsonString(command) : "null"},
        {"printers", JsonArray(printers)},
        {"error", FailureJson(outcome.failure)},
        {"exit_code", std::to_string(outcome.code)},
    });
}
