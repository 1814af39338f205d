#include "libusb_bulk_transfer.h"

#include <limits>

namespace {

// How often a waiting transfer asks whether it should be given up.
constexpr long kAbortCheckIntervalUs = 50 * 1000;
// One failed round of the event loop is not the transfer's end: a signal
// (the first Ctrl-C, which only warns) can fail a single reap with EINTR
// while the transfer goes on. Failing this many rounds in a row is.
constexpr int kEventLoopFailuresToGiveUp = 3;

void LIBUSB_CALL MarkCompleted(libusb_transfer* transfer) { *static_cast<int*>(transfer->user_data) = 1; }

unsigned int LibusbTimeout(std::uint32_t timeoutMs) {
    if (timeoutMs == kNoTimeLimit) return 0;  // libusb's 0 means no limit
    return timeoutMs == 0 ? 1 : timeoutMs;    // and a zero limit must still run out
}

int ErrorOfStatus(libusb_transfer_status status, int cancelReason) {
    if (status == LIBUSB_TRANSFER_COMPLETED) return 0;
    // A transfer we gave up may end as cancelled or, if the kernel got to it
    // first, as failed: either way the reason we gave it up is the cause.
    if (cancelReason != 0) return cancelReason;
    switch (status) {
        case LIBUSB_TRANSFER_TIMED_OUT: return LIBUSB_ERROR_TIMEOUT;
        case LIBUSB_TRANSFER_CANCELLED: return LIBUSB_ERROR_IO;
        case LIBUSB_TRANSFER_STALL: return LIBUSB_ERROR_PIPE;
        case LIBUSB_TRANSFER_NO_DEVICE: return LIBUSB_ERROR_NO_DEVICE;
        case LIBUSB_TRANSFER_OVERFLOW: return LIBUSB_ERROR_OVERFLOW;
        default: return LIBUSB_ERROR_IO;
    }
}

// Runs libusb's events until the transfer has ended, cancelling it once if
// the session asks to give up. Returns why it was cancelled, or 0. It never
// leaves before the end: until then libusb may still write into the buffer.
int WaitForCompletion(const CLibusbSession& session, libusb_transfer* transfer, int& completed) {
    const LibusbPlatform& usb = session.Platform();
    int cancelReason = 0;
    int failuresInARow = 0;
    while (!completed) {
        timeval tick{0, kAbortCheckIntervalUs};
        const int handled = usb.handle_events_timeout_completed(session.Context(), &tick, &completed);
        if (cancelReason != 0 || completed) continue;
        const bool failed = handled != 0 && handled != LIBUSB_ERROR_INTERRUPTED;
        failuresInARow = failed ? failuresInARow + 1 : 0;
        // The user's abort comes first: the signal that carries it may also
        // be what made the event loop fail.
        if (session.AbortRequested()) {
            cancelReason = LIBUSB_ERROR_INTERRUPTED;
        } else if (failuresInARow >= kEventLoopFailuresToGiveUp) {
            // An event loop that keeps failing will not deliver the
            // transfer's end: give the transfer up as well.
            cancelReason = handled;
        }
        if (cancelReason != 0) usb.cancel_transfer(transfer);
    }
    return cancelReason;
}

}  // namespace

BulkOutcome RunBulkTransfer(const CLibusbSession& session, libusb_device_handle* handle, unsigned char endpoint,
                            unsigned char* buffer, std::uint32_t length, std::uint32_t timeoutMs) {
    const LibusbPlatform& usb = session.Platform();
    BulkOutcome outcome;
    if (session.AbortRequested()) {
        outcome.error = LIBUSB_ERROR_INTERRUPTED;
        return outcome;
    }
    if (length > static_cast<std::uint32_t>(std::numeric_limits<int>::max())) {
        outcome.error = LIBUSB_ERROR_INVALID_PARAM;
        return outcome;
    }
    libusb_transfer* transfer = usb.alloc_transfer(0);
    if (!transfer) {
        outcome.error = LIBUSB_ERROR_NO_MEM;
        return outcome;
    }
    int completed = 0;
    libusb_fill_bulk_transfer(transfer, handle, endpoint, buffer, static_cast<int>(length), MarkCompleted,
                              &completed, LibusbTimeout(timeoutMs));
    outcome.error = usb.submit_transfer(transfer);
    if (outcome.error == 0) {
        outcome.submitted = true;
        const int cancelReason = WaitForCompletion(session, transfer, completed);
        outcome.error = ErrorOfStatus(transfer->status, cancelReason);
        outcome.count = transfer->actual_length;
    }
    usb.free_transfer(transfer);
    return outcome;
}
