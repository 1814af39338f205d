#pragma once
// What the libusb links of one program share: one library context, the
// record of their last failure, and the question whether the user wants a
// transfer that is still waiting given up.
#include <functional>

#include "libusb_platform.h"
#include "link_failure.h"

class CLibusbSession {
public:
    using AbortCheck = std::function<bool()>;

    explicit CLibusbSession(const LibusbPlatform& platform);
    ~CLibusbSession();
    CLibusbSession(const CLibusbSession&) = delete;
    CLibusbSession& operator=(const CLibusbSession&) = delete;

    const LibusbPlatform& Platform() const { return m_platform; }
    // Null when libusb could not start; StartError then says why.
    libusb_context* Context() const { return m_context; }
    int StartError() const { return m_startError; }

    LinkFailureRecord& Failures() { return m_failures; }
    const LinkFailureRecord& Failures() const { return m_failures; }

    // Asked while a transfer waits; an empty check never gives up.
    void SetAbortCheck(AbortCheck check) { m_abortCheck = std::move(check); }
    bool AbortRequested() const { return m_abortCheck && m_abortCheck(); }

private:
    LibusbPlatform m_platform;
    libusb_context* m_context = nullptr;
    int m_startError = 0;
    LinkFailureRecord m_failures;
    AbortCheck m_abortCheck;
};

// The program's own session on the system's libusb, started on first use.
CLibusbSession& SharedLibusbSession();
