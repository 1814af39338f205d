#pragma once
// The link to a printer on USB through libusb (Linux): the first device with
// the printer's vendor and product ids, interface 0 claimed (a kernel driver
// bound to it is detached meanwhile and attached again on Close), the bulk
// endpoints of its descriptors, one bulk transfer per Write. A Read takes
// whole packets, as WinUSB's default pipe policy does: a printer may pack
// a reply's header and payload into one packet, and asking for less than a
// packet holds would end in an overflow. What the caller did not ask for is
// kept for the next Read.
#include <cstdint>
#include <vector>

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
    // One read of whole packets (reissued while empty when `untilData`),
    // or what an earlier one kept; copies at most `length` bytes.
    BulkOutcome ReadPackets(unsigned char* buffer, std::uint32_t length, std::uint32_t timeoutMs, bool untilData);
    std::uint32_t WholePackets(std::uint32_t length) const;

    CLibusbSession& m_session;
    libusb_device_handle* m_handle = nullptr;
    bool m_claimed = false;
    PrinterEndpoints m_endpoints;
    std::vector<unsigned char> m_kept;  // the rest of the last packet read
    std::uint32_t m_readTimeoutMs = kNoTimeLimit;
    std::uint32_t m_writeTimeoutMs = kNoTimeLimit;
};
