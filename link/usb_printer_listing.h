#pragma once
// Whether Windows lists a printer's USB device interface at all, whoever
// holds it: WinUSB serves one program at a time, so a printer another
// program has open cannot be opened here and is still on the bus.
#include <cstddef>
#include <functional>

#include "usb_platform.h"

// TRUE when `path`, of at most `units` UTF-16 units, begins with the
// printer's device-path prefix (case-sensitively, up to the '#' after the
// product id).
bool DevicePathHasPrinterPrefix(const WCHAR* path, std::size_t units);

// Whether a present interface of `platform` has the printer's prefix. A list
// that cannot be read counts as listing one: nothing says it has gone.
bool UsbPrinterListed(const UsbPlatform& platform);

// The running system's answer, or that of a test's installed function.
bool PrinterListed();

using PrinterListing = std::function<bool()>;

// Installs a function of one's own and returns the previous one; an empty
// function goes back to the system's.
PrinterListing SetPrinterListing(PrinterListing listing);
