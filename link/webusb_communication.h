#pragma once
// The link to a printer in a web browser, through WebUSB (WebAssembly
// builds). The page chooses the printer, a USBDevice the user has granted;
// Open opens it, selects its configuration and claims interface 0, and each
// Read or Write is one bulk transfer on the interface's endpoints. The
// browser's promises are awaited by the JavaScript half of the link
// (webusb_glue.js): the calling C++ stack is suspended meanwhile, so the
// logic above stays synchronous.
#include <cstdint>

#include "communication_base.h"

class CWebUsbCommunication : public ICommunicationBase {
public:
    CWebUsbCommunication() = default;
    ~CWebUsbCommunication() override;

    CWebUsbCommunication(const CWebUsbCommunication&) = delete;
    CWebUsbCommunication& operator=(const CWebUsbCommunication&) = delete;

    int Open() override;
    void Close() override;
    int Read(unsigned char* buffer, std::uint32_t length) override;
    int ReadPoll(unsigned char* buffer, std::uint32_t length) override;
    int Write(const unsigned char* data, std::uint32_t length) override;
    void SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override;

    // Whether the last read of any link failed only because its printer left
    // the bus, right after a write the printer had taken whole.
    static bool LastReadLostToDeparture();

    static constexpr std::uint32_t kNoTimeLimit = 0xFFFFFFFF;
    static constexpr std::uint32_t kReadPollWait = 1000;

private:
    bool IsOpen() const { return m_handle != 0; }

    int m_handle = 0;  // the JavaScript half's number for the opened printer; 0: closed
    std::uint32_t m_readTimeoutMs = kNoTimeLimit;
    std::uint32_t m_writeTimeoutMs = kNoTimeLimit;
};
