// What the page calls, through ccall with {async: true}: each runs one
// operation of the update logic on the printer the page has put in
// Module.printer, and answers as the logic does.
#include <emscripten.h>

#include <memory>

#include "link/link_factory.h"
#include "link/webusb_communication.h"
#include "logic/device_info.h"
#include "logic/firmware_transfer.h"
#include "page_observer.h"

namespace {

// A busy or wedged printer must not hold the page on "checking" for good,
// nor every later check behind it; a printer that takes two seconds to
// answer is still answered.
constexpr std::uint32_t kCheckTransferLimitMs = 5000;

// The check's links, each transfer bounded; the update keeps the logic's
// patience.
class CheckTimeLimit {
public:
    CheckTimeLimit()
        : m_replaced(SetLinkFactory([] {
              auto link = std::make_unique<CWebUsbCommunication>();
              link->SetTimeouts(kCheckTransferLimitMs, kCheckTransferLimitMs);
              return std::unique_ptr<ICommunicationBase>(std::move(link));
          })) {}
    ~CheckTimeLimit() { SetLinkFactory(std::move(m_replaced)); }

    CheckTimeLimit(const CheckTimeLimit&) = delete;
    CheckTimeLimit& operator=(const CheckTimeLimit&) = delete;

private:
    LinkFactory m_replaced;
};

// A printer restarts with its new firmware by leaving the bus once it has
// answered the last data packet, and Chromium may then fail the read of
// that answer although it came: every packet was written, and the printer
// did what it does after an update. Its reply is never examined.
bool RestartedAfterLastPacket(const CPageObserver& observer) {
    return observer.ReachedFullProgress() && CWebUsbCommunication::LastReadLostToDeparture();
}

}  // namespace

extern "C" {

// 1 when the printer could be opened.
EMSCRIPTEN_KEEPALIVE int lmx_check_connection() {
    CheckTimeLimit limit;
    return CheckConnection();
}

// CHECK_UPDATE_NEEDED (2), CHECK_UP_TO_DATE (3) or CHECK_FAILED (4).
EMSCRIPTEN_KEEPALIVE int lmx_check_firmware_version() {
    CheckTimeLimit limit;
    return CheckFirmwareVersion();
}

// 1 when the whole image was written; progress goes to Module.onProgress.
EMSCRIPTEN_KEEPALIVE int lmx_update_firmware() {
    CPageObserver observer;
    const int result = UpdateFirmware(&observer);
    return result != 1 && RestartedAfterLastPacket(observer) ? 1 : result;
}
}
