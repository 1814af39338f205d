#pragma once
// The time in which the printer may be writing its flash: from the press of
// the start button through the transfer, and after a successful transfer
// until the printer is no longer listed on the bus or a bound has passed.
// An interrupted write can leave the printer unable to start, so this
// period forbids what could interrupt it: the program's end (a close or a
// WM_QUIT), the end of the Windows session, and sleep. It also refuses a new
// start once Windows has been told the session may end.
#include "app/flash_guard.h"
#include "app/update_messages.h"
#include "framework/framework.h"

class CFlashWritePeriod {
public:
    // How long the period outlasts a successful transfer while the printer
    // has not left the bus. The printer writes the image to its flash in
    // about 10 s and then restarts; two minutes leave room for a slow
    // printer and a slow re-enumeration, and bound what a printer that never
    // leaves (or a second one on the bus) costs: the PC kept from sleeping
    // and shutdowns held, on a laptop's battery, and the program that
    // cannot be closed.
    static constexpr UINT kSettleMs = 120000;
    // The owner window's timer for that bound.
    static constexpr UINT_PTR kSettledTimer = 1;

    explicit CFlashWritePeriod(CWnd& owner) : m_owner(owner) {}
    CFlashWritePeriod(const CFlashWritePeriod&) = delete;
    CFlashWritePeriod& operator=(const CFlashWritePeriod&) = delete;

    // Tests shorten the bound; set before the update starts.
    void SetSettleTime(UINT ms) { m_settleMs = ms; }

    // The dialog's state or its update changed: `updateRuns` from the press
    // until the update's outcome is stored.
    void Follow(UpdateState previous, UpdateState state, bool updateRuns);
    // A WM_TIMER of the owner: TRUE when it was the bound's.
    bool OnTimer(UINT_PTR id);
    // The owner closes: nothing is held any more.
    void End();

    bool MayBeWritten() const { return m_updateRuns || m_state == STATE_UPDATING || Settling(); }
    // The wait goes on after the bound, but nothing forbids any more.
    bool BoundPassed() const { return m_state == STATE_WAIT_DISCONNECT && m_settled; }
    bool ForbidsClose() const { return MayBeWritten(); }
    bool ForbidsQuit() const { return MayBeWritten(); }
    // No update may start after Windows was told the session may end, until
    // it says the session goes on.
    bool AllowsStart() const { return !MayBeWritten() && !m_sessionMayEnd; }

    // The answer to WM_QUERYENDSESSION.
    BOOL AnswerQueryEndSession();
    // WM_ENDSESSION: `ending` FALSE when another program refused the end.
    void OnEndSession(BOOL ending);

    // The printer's sign of having written its flash: no printer interface
    // is listed any more. One that is listed but cannot be opened (another
    // program holds it) is still there.
    static bool PrinterHasLeft();

private:
    bool Settling() const { return m_state == STATE_WAIT_DISCONNECT && !m_settled; }
    void TimeTheSettling(UpdateState previous);
    void HoldWhileWritten();

    CWnd& m_owner;
    UpdateState m_state = STATE_NO_DEVICE;
    bool m_updateRuns = false;
    bool m_settled = false;
    bool m_sessionMayEnd = false;
    UINT m_settleMs = kSettleMs;
    CFlashGuard m_guard;
};
