#pragma once
// While the printer's flash is being written, an interrupted update can leave
// the printer unable to start: the PC must neither sleep nor shut down or
// sign out under it. The guard keeps the system awake and asks Windows to
// hold a shutdown, with a reason shown to the user, until it is released.
#include "framework/framework.h"

// The three system calls the guard makes; tests install functions of their own.
struct FlashGuardApi {
    EXECUTION_STATE(WINAPI* setThreadExecutionState)(EXECUTION_STATE flags) = nullptr;
    BOOL(WINAPI* shutdownBlockReasonCreate)(HWND hWnd, LPCWSTR reason) = nullptr;
    BOOL(WINAPI* shutdownBlockReasonDestroy)(HWND hWnd) = nullptr;
};

// Installs functions of one's own and returns the previous ones; a
// default-constructed FlashGuardApi goes back to the system's.
FlashGuardApi SetFlashGuardApi(const FlashGuardApi& api);

// Engaged and released on the thread that owns `hWnd`: the execution state
// belongs to the calling thread, the shutdown reason to the window.
class CFlashGuard {
public:
    CFlashGuard() = default;
    ~CFlashGuard() { Release(); }
    CFlashGuard(const CFlashGuard&) = delete;
    CFlashGuard& operator=(const CFlashGuard&) = delete;

    // Idempotent: a second call while engaged changes nothing.
    void Engage(HWND hWnd, LPCWSTR reason);
    void Release();
    bool Engaged() const { return m_hWnd != nullptr; }

private:
    HWND m_hWnd = nullptr;
    bool m_reasonSet = false;
};
