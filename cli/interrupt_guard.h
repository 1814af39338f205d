#pragma once
// The signals that would end the program while printers are being flashed:
// Ctrl-C (SIGINT), a kill or a service stop (SIGTERM), a closed terminal or
// a dropped SSH session (SIGHUP), Ctrl-\ (SIGQUIT). A printer left with part
// of an image may not start again, so the first only warns (on stderr,
// straight from the signal handler) and the run goes on; the second asks it
// to stop: the link gives up its waiting transfer, between packets, and no
// further printer is started. SIGPIPE is ignored from then on: a reader of
// the output that went away (a tee ended by the same Ctrl-C) costs the
// output, never the flash, and the exit status still tells how it went.
//
// Guards nest: one made while another is in place changes nothing, so that
// update --all can guard its whole run and each update its own flash.
#include "link/libusb_session.h"

class CInterruptGuard {
public:
    explicit CInterruptGuard(CLibusbSession& session);
    // The outermost restores the previous dispositions and abort check.
    ~CInterruptGuard();
    CInterruptGuard(const CInterruptGuard&) = delete;
    CInterruptGuard& operator=(const CInterruptGuard&) = delete;

    // True once the second signal has come.
    static bool StopRequested();

private:
    CLibusbSession& m_session;
    bool m_outermost;
};
