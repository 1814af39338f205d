#pragma once
// The link to a printer on USB through libusb (Linux): the first device with
// the printer's vendor and product ids, interface 0 claimed (a kernel driver
// bound to it is detached meanwhile and attached again on Close), the bulk
// endpoints of its descriptors, one bulk transfer per Read or Write.
#include <cstdint>

#include "communication_base.h"
#include "libusb_bulk_transfer.h"
#include "libusb_printer_discovery.h"
#include "libusb_session.h"

class CLibusbCommunication : public ICommunicationBase {
public:
    // On the program's shared session.
    CLibusbCommunication();
    explicit CLibusbCommunication(CLibusbSession& session);
    ~CLibusbCommunication() override;

    CLibusbCommunication(const CLibusbCommunication&) = delete;
    CLibusbCommunication& operator=(const CLibusbCommunication&) = delete;

    int Open() override;
    void Close() override;
    int Read(unsigned char* buffer, std::uint32_t length) override;
    int ReadPoll(unsigned char* buffer, std::uint32_t length) override;
    int Write(const unsigned char* data, std::uint32_t length) override;
    void SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;

    static constexpr std::uint32_t kReadPollWait = 1000;

private:
    int ClaimPrinter();
    bool IsOpen() const { return m_claimed; }
    // Reissues a transfer that moved no bytes for a non-zero length, as the
    // link's contract asks; the outcome of the last attempt.
    BulkOutcome TransferUntilData(unsigned char endpoint, unsigned char* buffer, std::uint32_t length,
                                  std::uint32_t timeoutMs);

    CLibusbSession& m_session;
    libusb_device_handle* m_handle = nullptr;
    bool m_claimed = false;
    PrinterEndpoints m_endpoints;
    std::uint32_t m_readTimeoutMs = kNoTimeLimit;
    std::uint32_t m_writeTimeoutMs = kNoTimeLimit;
};
