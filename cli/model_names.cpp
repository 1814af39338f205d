/*
 * Turns the printer's 16-bit model code and firmware version into the texts shown to people. The
 * two known codes get a model name; any other code gets a translated phrase that carries the code
 * in hex.
 */
#include "model_names.h"

#include <cstdio>

#include "logic/device_info.h"
#include "text_format.h"
#include "translation.h"

namespace {

std::string Hex16(std::uint16_t value) {
    char text[8];
    // Four uppercase hex digits behind 0x: 0x182 becomes 0x0182.
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

}  // namespace

std::string ModelName(std::uint16_t modelCode) {
    switch (modelCode) {
        case MODEL_A: return "LMX-A20";
        case MODEL_B: return "LMX-B20";
        default: return Format(Tr("an unknown model (code %s)"), Hex16(modelCode).c_str());
    }
}

std::string FirmwareVersionText(std::uint16_t version) { return Hex16(version); }
