#pragma once
// The update asks the printer for its model and version once more before it
// writes. That answer must be the one its check got: another model or
// version means another printer at the port, one nobody checked, and it
// gets no image. The refusal is recorded in the session as the printer
// having changed, and thrown as the link's write failure.
#include <memory>

#include "link/communication_base.h"
#include "link/libusb_session.h"
#include "printer_record.h"
#include "recorded_link.h"

class CSamePrinterLink : public ICommunicationBase {
public:
    CSamePrinterLink(std::unique_ptr<ICommunicationBase> link, CLibusbSession& session, const PrinterSurvey& checked)
        : m_link(std::move(link)), m_session(session), m_checked(checked) {}

    int Open() override { return m_link->Open(); }
    void Close() override { m_link->Close(); }
    int Read(unsigned char* buffer, std::uint32_t length) override;
    int ReadPoll(unsigned char* buffer, std::uint32_t length) override;
    int Write(const unsigned char* data, std::uint32_t length) override;
    void SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override {
        m_link->SetTimeouts(readTimeoutMs, writeTimeoutMs);
    }

private:
    int Keep(const unsigned char* buffer, int received);
    bool AnswerIsTheChecked() const;

    std::unique_ptr<ICommunicationBase> m_link;
    CLibusbSession& m_session;
    const PrinterSurvey m_checked;
    RecordedReads m_answer;      // the reads since the last information request
    bool m_confirmed = false;    // the last answer was the checked printer's
};
