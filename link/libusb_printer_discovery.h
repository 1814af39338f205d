#pragma once
// Which USB devices are our printers, where they sit on the bus, and where a
// printer's bulk pipes are.
#include <cstdint>
#include <string>
#include <vector>

#include "libusb_session.h"

constexpr std::uint16_t kPrinterVendorId = 0x4C5A;
constexpr std::uint16_t kPrinterProductId = 0x0E17;
constexpr int kPrinterInterface = 0;

struct PrinterEndpoints {
    unsigned char bulkIn = 0;
    unsigned char bulkOut = 0;
    int inPacketSize = 0;  // the most one IN packet carries
    bool Complete() const { return bulkIn != 0 && bulkOut != 0; }
};

// One printer on the bus: its USB port path as Linux names it ("1-2.3": bus
// 1, port 2 of the root hub, port 3 of the hub there), which stays the same
// when the printer restarts, and its serial number ("" when it names none).
struct PrinterPlace {
    std::string portPath;
    std::string serial;
};

// How many printers the bus shows now, or a negative libusb_error. With a
// printer chosen in the session, only those at its port path count.
int CountPrinters(const CLibusbSession& session);

// Every printer on the bus now, in the order of their port paths, with the
// serial numbers the kernel read: none is opened. Returns 0 or the
// libusb_error of listing.
int ListPrinters(const CLibusbSession& session, std::vector<PrinterPlace>& printers);

// Opens the first printer in the bus's order, or the one chosen in the
// session, into `handle`. Returns 0, or the libusb_error of the step that
// failed, recorded in the session with its step (LIBUSB_ERROR_NO_DEVICE
// when there is no such printer; kIdentifying when the printer at the chosen
// port has another serial number than the one chosen).
int OpenFirstPrinter(CLibusbSession& session, libusb_device_handle*& handle);

// The bulk endpoints of alternate setting 0 of the printer's interface; of
// two in one direction the later one counts, other types are passed over.
// Returns 0 or a libusb_error.
int FindBulkEndpoints(const CLibusbSession& session, libusb_device_handle* handle, PrinterEndpoints& endpoints);
