#include "app/flash_write_period.h"

#include "app/resource_strings.h"
#include "link/usb_printer_listing.h"
#include "res/resource.h"

void CFlashWritePeriod::Follow(UpdateState previous, UpdateState state, bool updateRuns) {
    m_state = state;
    m_updateRuns = updateRuns;
    TimeTheSettling(previous);
    HoldWhileWritten();
}

void CFlashWritePeriod::TimeTheSettling(UpdateState previous) {
    const HWND hWnd = m_owner.GetSafeHwnd();
    if (m_state == STATE_WAIT_DISCONNECT) {
        if (previous != STATE_WAIT_DISCONNECT && hWnd != nullptr) {
            m_settled = false;
            ::SetTimer(hWnd, kSettledTimer, m_settleMs, nullptr);
        }
        return;
    }
    if (previous == STATE_WAIT_DISCONNECT && hWnd != nullptr) ::KillTimer(hWnd, kSettledTimer);
    m_settled = false;
}

void CFlashWritePeriod::HoldWhileWritten() {
    if (!MayBeWritten()) {
        m_guard.Release();
        return;
    }
    if (m_guard.Engaged()) return;
    CString reason;
    LoadResourceString(reason, IDS_FLASH_GUARD_REASON);
    m_guard.Engage(m_owner.GetSafeHwnd(), reason);
}

bool CFlashWritePeriod::OnTimer(UINT_PTR id) {
    if (id != kSettledTimer) return false;
    if (m_owner.GetSafeHwnd() != nullptr) ::KillTimer(m_owner.GetSafeHwnd(), kSettledTimer);
    if (m_state == STATE_WAIT_DISCONNECT) {
        m_settled = true;
        HoldWhileWritten();
    }
    return true;
}

void CFlashWritePeriod::End() {
    if (m_owner.GetSafeHwnd() != nullptr) ::KillTimer(m_owner.GetSafeHwnd(), kSettledTimer);
    m_guard.Release();
}

BOOL CFlashWritePeriod::AnswerQueryEndSession() {
    // The guard may not hold (a shutdown reason Windows refused): the answer does.
    if (MayBeWritten()) return FALSE;
    // From here Windows may end the session at any moment, also long after
    // this answer while another program holds the shutdown screen.
    m_sessionMayEnd = true;
    return TRUE;
}

void CFlashWritePeriod::OnEndSession(BOOL ending) {
    if (!ending) m_sessionMayEnd = false;
}

bool CFlashWritePeriod::PrinterHasLeft() { return !PrinterListed(); }
