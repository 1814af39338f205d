#pragma once
// Ctrl-C while the image is being written. A printer left with part of an
// image may not start again, so the first Ctrl-C only warns (on stderr,
// straight from the signal handler) and the transfer goes on; the second
// makes the link give up its waiting transfer.
#include "link/libusb_session.h"

class CInterruptGuard {
public:
    explicit CInterruptGuard(CLibusbSession& session);
    // Restores the previous SIGINT disposition and abort check.
    ~CInterruptGuard();
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

    // True once the second Ctrl-C has come.
    static bool AbortRequested();

private:
    CLibusbSession& m_session;
};
