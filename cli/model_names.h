#pragma once
// The names the printer's owners know their model by.
#include <cstdint>
#include <string>

// "LMX-A20", "LMX-B20", or "an unknown model (code 0x0182)".
std::string ModelName(std::uint16_t modelCode);

// A firmware version as the printer reports it: "0x2400".
std::string FirmwareVersionText(std::uint16_t version);
