#include "webusb_communication.h"

#include <emscripten.h>

#include "framework/cstring.h"
#include "link_error_texts.h"

// The JavaScript half (webusb_glue.js, carried in front of the module's own
// code as lmxWebUsb). A transfer answers with its byte count, or with one of
// the negative outcomes below.
EM_ASYNC_JS(int, lmx_webusb_open, (), { return await lmxWebUsb.open(); });
EM_ASYNC_JS(void, lmx_webusb_close, (int handle), { await lmxWebUsb.close(handle); });
EM_ASYNC_JS(int, lmx_webusb_transfer_out, (int handle, const unsigned char* data, std::uint32_t length,
                                           std::uint32_t timeoutMs),
            { return await lmxWebUsb.transferOut(handle, data, length >>> 0, timeoutMs >>> 0); });
EM_ASYNC_JS(int, lmx_webusb_transfer_in, (int handle, unsigned char* buffer, std::uint32_t length,
                                          std::uint32_t timeoutMs),
            { return await lmxWebUsb.transferIn(handle, buffer, length >>> 0, timeoutMs >>> 0); });
EM_JS(int, lmx_webusb_read_lost_to_departure, (), { return lmxWebUsb.readLostToDeparture() ? 1 : 0; });

namespace {

// Outcomes of a transfer, as webusb_glue.js numbers them; -1 and any other
// negative number: the browser refused it, or the printer left.
constexpr int kFailed = -2;    // it ran and ended in a stall or babble
constexpr int kTimedOut = -3;  // its time ran out: it was cancelled by closing the printer

// Issues a transfer again while it moves nothing for a non-zero length, as
// the link's contract asks; the outcome of the last attempt.
template <typename Transfer>
int RepeatWhileEmpty(std::uint32_t length, Transfer transfer) {
    int outcome = 0;
    do {
        outcome = transfer();
    } while (outcome == 0 && length != 0);
    return outcome;
}

}  // namespace

CWebUsbCommunication::~CWebUsbCommunication() { Close(); }

int CWebUsbCommunication::Open() {
    Close();
    m_handle = lmx_webusb_open();
    return IsOpen() ? 1 : 0;
}

void CWebUsbCommunication::Close() {
    if (!IsOpen()) return;
    const int handle = m_handle;
    m_handle = 0;
    lmx_webusb_close(handle);
}

int CWebUsbCommunication::Write(const unsigned char* data, std::uint32_t length) {
    if (!IsOpen()) throw CString(kWritePipeFailed);
    const int outcome =
        RepeatWhileEmpty(length, [&] { return lmx_webusb_transfer_out(m_handle, data, length, m_writeTimeoutMs); });
    if (outcome == kTimedOut) {
        m_handle = 0;  // the JavaScript half has closed the printer to cancel the transfer
        throw CString(kWriteTimedOut);
    }
    if (outcome < 0) throw CString(kWritePipeFailed);
    return outcome;
}

int CWebUsbCommunication::Read(unsigned char* buffer, std::uint32_t length) {
    if (!IsOpen()) throw CString(kReadPipeFailed);
    const int outcome =
        RepeatWhileEmpty(length, [&] { return lmx_webusb_transfer_in(m_handle, buffer, length, m_readTimeoutMs); });
    if (outcome == kTimedOut) {
        m_handle = 0;
        throw CString(kReadTimedOut);
    }
    if (outcome == kFailed) throw CString(kReadResultFailed);
    if (outcome < 0) throw CString(kReadPipeFailed);
    return outcome;
}

// WebUSB cannot cancel a single transfer: a poll that runs out closes the
// printer to cancel it, and the link is closed afterwards.
int CWebUsbCommunication::ReadPoll(unsigned char* buffer, std::uint32_t length) {
    if (!IsOpen()) return 0;
    const int outcome = lmx_webusb_transfer_in(m_handle, buffer, length, kReadPollWait);
    if (outcome == kTimedOut) m_handle = 0;
    return outcome > 0 ? outcome : 0;
}

bool CWebUsbCommunication::LastReadLostToDeparture() { return lmx_webusb_read_lost_to_departure() != 0; }

void CWebUsbCommunication::SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    m_readTimeoutMs = readTimeoutMs;
    m_writeTimeoutMs = writeTimeoutMs;
}
