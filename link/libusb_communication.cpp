#include "libusb_communication.h"

#include <algorithm>
#include <limits>

#include "framework/cstring.h"
// The cause behind these texts goes to the session's failure record.
#include "link_error_texts.h"

CLibusbCommunication::CLibusbCommunication() : CLibusbCommunication(SharedLibusbSession()) {}

CLibusbCommunication::CLibusbCommunication(CLibusbSession& session) : m_session(session) {}

CLibusbCommunication::~CLibusbCommunication() { Close(); }

int CLibusbCommunication::Open() {
    Close();
    if (!m_session.Context()) {
        m_session.Failures().Record(LinkStep::kStarting, m_session.StartError());
        return 0;
    }
    if (OpenFirstPrinter(m_session, m_handle) != 0) return 0;
    if (ClaimPrinter() == 0) return 1;
    Close();
    return 0;
}

int CLibusbCommunication::ClaimPrinter() {
    const LibusbPlatform& usb = m_session.Platform();
    // Not every platform can detach drivers; where it cannot, claiming says
    // whether the interface is free.
    usb.set_auto_detach_kernel_driver(m_handle, 1);
    const int claimed = usb.claim_interface(m_handle, kPrinterInterface);
    if (claimed != 0) {
        m_session.Failures().Record(LinkStep::kClaiming, claimed);
        return claimed;
    }
    m_claimed = true;
    const int found = FindBulkEndpoints(m_session, m_handle, m_endpoints);
    if (found != 0) m_session.Failures().Record(LinkStep::kFindingPipes, found);
    return found;
}

void CLibusbCommunication::Close() {
    const LibusbPlatform& usb = m_session.Platform();
    // Releasing also attaches again a kernel driver that claiming detached.
    if (m_claimed) usb.release_interface(m_handle, kPrinterInterface);
    if (m_handle) usb.close(m_handle);
    m_claimed = false;
    m_handle = nullptr;
    m_endpoints = PrinterEndpoints{};
    // A new handle starts with empty pipes.
    m_kept.clear();
}

BulkOutcome CLibusbCommunication::TransferUntilData(unsigned char endpoint, unsigned char* buffer,
                                                    std::uint32_t length, std::uint32_t timeoutMs) {
    for (;;) {
        BulkOutcome outcome = RunBulkTransfer(m_session, m_handle, endpoint, buffer, length, timeoutMs);
        if (outcome.error != 0 || outcome.count != 0 || length == 0) return outcome;
    }
}

std::uint32_t CLibusbCommunication::WholePackets(std::uint32_t length) const {
    const std::uint32_t packet = m_endpoints.inPacketSize > 0 ? static_cast<std::uint32_t>(m_endpoints.inPacketSize) : 1;
    const std::uint32_t rest = length % packet;
    if (rest == 0 || length > std::numeric_limits<std::uint32_t>::max() - packet) return length;
    return length + packet - rest;
}

BulkOutcome CLibusbCommunication::ReadPackets(unsigned char* buffer, std::uint32_t length, std::uint32_t timeoutMs,
                                              bool untilData) {
    BulkOutcome outcome;
    if (m_kept.empty() && length > 0) {
        m_kept.resize(WholePackets(length));
        const auto size = static_cast<std::uint32_t>(m_kept.size());
        outcome = untilData ? TransferUntilData(m_endpoints.bulkIn, m_kept.data(), size, timeoutMs)
                            : RunBulkTransfer(m_session, m_handle, m_endpoints.bulkIn, m_kept.data(), size, timeoutMs);
        m_kept.resize(outcome.error == 0 ? static_cast<std::size_t>(outcome.count) : 0);
        if (outcome.error != 0) return outcome;
    } else if (length == 0) {
        return TransferUntilData(m_endpoints.bulkIn, buffer, 0, timeoutMs);
    }
    outcome.submitted = true;
    outcome.count = static_cast<int>(std::min<std::size_t>(length, m_kept.size()));
    std::copy(m_kept.begin(), m_kept.begin() + outcome.count, buffer);
    m_kept.erase(m_kept.begin(), m_kept.begin() + outcome.count);
    return outcome;
}

int CLibusbCommunication::Write(const unsigned char* data, std::uint32_t length) {
    if (!IsOpen()) {
        m_session.Failures().Record(LinkStep::kWriting, LIBUSB_ERROR_NO_DEVICE);
        throw CString(kWritePipeFailed);
    }
    // libusb takes a writable buffer for either direction; an OUT transfer
    // only reads it.
    const BulkOutcome outcome =
        TransferUntilData(m_endpoints.bulkOut, const_cast<unsigned char*>(data), length, m_writeTimeoutMs);
    if (outcome.error == LIBUSB_ERROR_TIMEOUT) {
        m_session.Failures().Record(LinkStep::kWriting, outcome.error);
        Close();
        throw CString(kWriteTimedOut);
    }
    if (outcome.error != 0) {
        m_session.Failures().Record(LinkStep::kWriting, outcome.error);
        throw CString(kWritePipeFailed);
    }
    return outcome.count;
}

int CLibusbCommunication::Read(unsigned char* buffer, std::uint32_t length) {
    if (!IsOpen()) {
        m_session.Failures().Record(LinkStep::kReading, LIBUSB_ERROR_NO_DEVICE);
        throw CString(kReadPipeFailed);
    }
    const BulkOutcome outcome = ReadPackets(buffer, length, m_readTimeoutMs, true);
    if (outcome.error == LIBUSB_ERROR_TIMEOUT) {
        m_session.Failures().Record(LinkStep::kReading, outcome.error);
        Close();
        throw CString(kReadTimedOut);
    }
    if (outcome.error != 0) {
        m_session.Failures().Record(LinkStep::kReading, outcome.error);
        throw CString(outcome.submitted ? kReadResultFailed : kReadPipeFailed);
    }
    return outcome.count;
}

int CLibusbCommunication::ReadPoll(unsigned char* buffer, std::uint32_t length) {
    if (!IsOpen()) return 0;
    const BulkOutcome outcome = ReadPackets(buffer, length, kReadPollWait, false);
    return outcome.error == 0 ? outcome.count : 0;
}

void CLibusbCommunication::SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) {
    m_readTimeoutMs = readTimeoutMs;
    m_writeTimeoutMs = writeTimeoutMs;
}
