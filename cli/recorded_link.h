#pragma once
// One information exchange serves both questions a check asks: the logic's
// own verdict and the model and version to show. The verdict's exchange
// runs on a link that keeps the bytes the printer sent; the model and
// version are then read back by the logic from those bytes, not from the
// printer again.
#include <memory>
#include <vector>

#include "link/communication_base.h"
#include "link/link_factory.h"

using RecordedReads = std::vector<std::vector<unsigned char>>;

// Passes everything to `link` and keeps what each Read brought, in order.
class CRecordingLink : public ICommunicationBase {
public:
    CRecordingLink(std::unique_ptr<ICommunicationBase> link, RecordedReads& reads)
        : m_link(std::move(link)), m_reads(reads) {}

    int Open() override { return m_link->Open(); }
    void Close() override { m_link->Close(); }
    int Read(unsigned char* buffer, std::uint32_t length) override;
    int ReadPoll(unsigned char* buffer, std::uint32_t length) override;
    int Write(const unsigned char* data, std::uint32_t length) override { return m_link->Write(data, length); }
    void SetTimeouts(std::uint32_t readTimeoutMs, std::uint32_t writeTimeoutMs) override {
        m_link->SetTimeouts(readTimeoutMs, writeTimeoutMs);
    }

private:
    int Keep(const unsigned char* buffer, int received);

    std::unique_ptr<ICommunicationBase> m_link;
    RecordedReads& m_reads;
};

// Gives back recorded reads in order; writes go nowhere. A read beyond the
// record brings nothing, as a printer with nothing more to say.
class CReplayLink : public ICommunicationBase {
public:
    explicit CReplayLink(const RecordedReads& reads) : m_reads(reads) {}

    int Open() override { return 1; }
    void Close() override {}
    int Read(unsigned char* buffer, std::uint32_t length) override;
    int ReadPoll(unsigned char* buffer, std::uint32_t length) override { return Read(buffer, length); }
    int Write(const unsigned char*, std::uint32_t length) override { return static_cast<int>(length); }
    void SetTimeouts(std::uint32_t, std::uint32_t) override {}

private:
    const RecordedReads& m_reads;
    std::size_t m_next = 0;
};

// Installs a link factory for its own lifetime and puts back the one it
// replaced.
class CScopedLinkFactory {
public:
    explicit CScopedLinkFactory(LinkFactory factory) : m_previous(SetLinkFactory(std::move(factory))) {}
    ~CScopedLinkFactory() { SetLinkFactory(std::move(m_previous)); }
    CScopedLinkFactory(const CScopedLinkFactory&) = delete;
    CScopedLinkFactory& operator=(const CScopedLinkFactory&) = delete;

private:
    LinkFactory m_previous;
};
