/*
 * Prints printer records as aligned text tables: the list command's table under a translated
 * header row, and the update summary without one. Each row is a vector of cell texts. ShowTable
 * sizes every column to its widest cell by display width and pads every cell except the last.
 */
#include "printer_table.h"

#include <algorithm>
#include <string>

#include "model_names.h"
#include "text_format.h"
#include "translation.h"

namespace {

using Row = std::vector<std::string>;

const char kUnknown[] = "-";

void ShowTable(const Console& console, const std::vector<Row>& rows) {
    std::vector<std::size_t> widths;
    for (const Row& row : rows)
        for (std::size_t column = 0; column < row.size(); ++column) {
            // Rows may differ in length; a column is added the first time any row reaches it.
            if (widths.size() <= column) widths.push_back(0);
            widths[column] = std::max(widths[column], DisplayWidth(row[column]));
        }
    for (const Row& row : rows) {
        std::string line = "  ";
        // The last cell is not padded, so lines carry no trailing spaces. Every row built here has
        // at least four cells.
        for (std::size_t column = 0; column + 1 < row.size(); ++column)
            line += PadToWidth(row[column], widths[column]) + "  ";
        line += row.back();
        std::fprintf(console.out, "%s\n", line.c_str());
    }
    std::fflush(console.out);
}

std::string Model(const PrinterRecord& record) {
    // An unsurveyed record shows a dash instead of its default zero code.
    return record.surveyed ? ModelName(record.survey.modelCode) : kUnknown;
}

std::string Version(const PrinterRecord& record) {
    return record.surveyed ? FirmwareVersionText(record.survey.firmwareVersion) : kUnknown;
}

// The failure's line without the program's name in front.
std::string FailureText(const PrinterRecord& record) {
    if (!record.failure) return "";
    const std::string prefix = "lmx-update: ";
    const std::string& line = record.failure->line;
    // For example, "lmx-update: no printer at USB port 1-2" becomes "no printer at USB port 1-2";
    // a line without the prefix is shown unchanged.
    return line.compare(0, prefix.size(), prefix) == 0 ? line.substr(prefix.size()) : line;
}

std::string ResultText(const PrinterRecord& record) {
    switch (record.result) {
        case PrinterResult::kUpToDate: return Tr("up to date");
        case PrinterResult::kUpdateNeeded: return Tr("needs the update");
        case PrinterResult::kUpdated: return Tr("updated");
        case PrinterResult::kNotStarted: return Tr("not started: the update was aborted");
        case PrinterResult::kFailed: break;
    }
    // A failed record shows its failure's text in the update column, or nothing if it has no
    // failure.
    return FailureText(record);
}

}  // namespace

void ShowPrinterList(const Console& console, const std::vector<PrinterRecord>& printers) {
    std::vector<Row> rows{{Tr("USB port"), Tr("serial number"), Tr("model"), Tr("firmware"), Tr("update")}};
    for (const PrinterRecord& record : printers) {
        // An empty serial shows a dash, while an empty port path is left empty.
        const std::string serial = record.place.serial.empty() ? kUnknown : record.place.serial;
        rows.push_back({record.place.portPath, serial, Model(record), Version(record), ResultText(record)});
    }
    ShowTable(console, rows);
}

void ShowUpdateSummary(const Console& console, const std::vector<PrinterRecord>& printers) {
    std::fputs(Tr("Summary:\n"), console.out);
    std::vector<Row> rows;
    for (const PrinterRecord& record : printers)
        rows.push_back({record.place.portPath, Model(record), Version(record), ResultText(record)});
    ShowTable(console, rows);
}
