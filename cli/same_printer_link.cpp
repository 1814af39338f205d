#include "same_printer_link.h"

#include "framework/cstring.h"
#include "link/link_error_texts.h"
#include "logic/command_packet.h"
#include "logic/device_info.h"

namespace {

bool IsInformationRequest(const unsigned char* data, std::uint32_t length) {
    return length >= 2 && data[0] == CMD_GET_INFO[0] && data[1] == CMD_GET_INFO[1];
}

}  // namespace

int CSamePrinterLink::Keep(const unsigned char* buffer, int received) {
    m_answer.emplace_back(buffer, buffer + (received > 0 ? received : 0));
    return received;
}

int CSamePrinterLink::Read(unsigned char* buffer, std::uint32_t length) {
    return Keep(buffer, m_link->Read(buffer, length));
}

int CSamePrinterLink::ReadPoll(unsigned char* buffer, std::uint32_t length) {
    return Keep(buffer, m_link->ReadPoll(buffer, length));
}

bool CSamePrinterLink::AnswerIsTheChecked() const {
    CReplayLink answer(m_answer);
    std::uint16_t model = 0;
    std::uint16_t version = 0;
    return QueryDeviceInfo(answer, model, version) == 1 && model == m_checked.modelCode &&
           version == m_checked.firmwareVersion;
}

int CSamePrinterLink::Write(const unsigned char* data, std::uint32_t length) {
    if (IsInformationRequest(data, length)) {
        m_answer.clear();
        m_confirmed = false;
        return m_link->Write(data, length);
    }
    // Asked at the first packet that would change the printer, once the
    // whole answer has been read.
    if (!m_confirmed) m_confirmed = AnswerIsTheChecked();
    if (!m_confirmed) {
        m_session.Failures().Record(LinkStep::kIdentifying, LIBUSB_ERROR_NOT_FOUND);
        throw CString(kWritePipeFailed);
    }
    return m_link->Write(data, length);
}
