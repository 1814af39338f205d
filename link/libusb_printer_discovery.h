#pragma once
// Which USB devices are our printers, and where a printer's bulk pipes are.
#include <cstdint>

#include "libusb_session.h"

constexpr std::uint16_t kPrinterVendorId = 0x4C5A;
constexpr std::uint16_t kPrinterProductId = 0x0E17;
constexpr int kPrinterInterface = 0;

struct PrinterEndpoints {
    unsigned char bulkIn = 0;
    unsigned char bulkOut = 0;
    bool Complete() const { return bulkIn != 0 && bulkOut != 0; }
};

// How many printers the bus shows now, or a negative libusb_error.
int CountPrinters(const CLibusbSession& session);

// Opens the first printer in the bus's order into `handle`. Returns 0, or
// the libusb_error of the step that failed, recorded in the session with
// its step (LIBUSB_ERROR_NO_DEVICE when there is no printer).
int OpenFirstPrinter(CLibusbSession& session, libusb_device_handle*& handle);

// The bulk endpoints of alternate setting 0 of the printer's interface; of
// two in one direction the later one counts, other types are passed over.
// Returns 0 or a libusb_error.
int FindBulkEndpoints(const CLibusbSession& session, libusb_device_handle* handle, PrinterEndpoints& endpoints);
