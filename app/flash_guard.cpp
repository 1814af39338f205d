#include "app/flash_guard.h"

#include "framework/replaceable_api.h"

namespace {

CReplaceableApi<FlashGuardApi> g_api;

FlashGuardApi SystemApi() {
    FlashGuardApi api;
    api.setThreadExecutionState = ::SetThreadExecutionState;
    api.shutdownBlockReasonCreate = ::ShutdownBlockReasonCreate;
    api.shutdownBlockReasonDestroy = ::ShutdownBlockReasonDestroy;
    return api;
}

FlashGuardApi CurrentApi() {
    const FlashGuardApi installed = g_api.Installed();
    return installed.setThreadExecutionState != nullptr ? installed : SystemApi();
}

}  // namespace

FlashGuardApi SetFlashGuardApi(const FlashGuardApi& api) { return g_api.Install(api); }

void CFlashGuard::Engage(HWND hWnd, LPCWSTR reason) {
    if (Engaged() || hWnd == nullptr) return;
    const FlashGuardApi api = CurrentApi();
    // Only the system is kept awake: the display may still go dark.
    api.setThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    // Without a reason Windows may still end the program at shutdown; the
    // answer to WM_QUERYENDSESSION is what holds it then.
    m_reasonSet = api.shutdownBlockReasonCreate(hWnd, reason != nullptr ? reason : L"") != FALSE;
    m_hWnd = hWnd;
}

void CFlashGuard::Release() {
    if (!Engaged()) return;
    const FlashGuardApi api = CurrentApi();
    if (m_reasonSet) api.shutdownBlockReasonDestroy(m_hWnd);
    api.setThreadExecutionState(ES_CONTINUOUS);
    m_hWnd = nullptr;
    m_reasonSet = false;
}
