#include "bus_departure.h"

#include <chrono>
#include <thread>

#include "link/libusb_printer_discovery.h"

namespace {

constexpr std::chrono::milliseconds kLookAgainAfter(100);

}  // namespace

bool WaitUntilPrinterLeaves(const CLibusbSession& session) {
    // The bus is only looked at, never opened: a printer busy restarting
    // is left alone. A list that cannot be read says nothing either way.
    while (CountPrinters(session) != 0) {
        if (session.AbortRequested()) return false;
        std::this_thread::sleep_for(kLookAgainAfter);
    }
    return true;
}
