#pragma once
// One bulk transfer, waited for on the calling thread. It returns only once
// libusb has let go of the caller's buffer, also when the wait is cut short.
#include <cstdint>

#include "libusb_session.h"

constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFF;

struct BulkOutcome {
    bool submitted = false;  // false: libusb refused the transfer, nothing moved
    int error = 0;           // 0, or the libusb_error the transfer ended with
    int count = 0;           // bytes that moved
};

// Waits without limit when `timeoutMs` is kNoTimeLimit. A transfer given up
// because the session's abort check said so ends with LIBUSB_ERROR_INTERRUPTED,
// one whose time ran out with LIBUSB_ERROR_TIMEOUT.
BulkOutcome RunBulkTransfer(const CLibusbSession& session, libusb_device_handle* handle, unsigned char endpoint,
                            unsigned char* buffer, std::uint32_t length, std::uint32_t timeoutMs);
