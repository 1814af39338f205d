#include "app/single_instance.h"

#include "app/instance_name.h"
#include "framework/replaceable_api.h"

namespace {

CReplaceableApi<SingleInstanceApi> g_api;

SingleInstanceApi ApiInUse() {
    const SingleInstanceApi installed = g_api.Installed();
    if (installed.createMutex != nullptr && installed.getLastError != nullptr) return installed;
    return SingleInstanceApi{::CreateMutexW, ::GetLastError};
}

}  // namespace

SingleInstanceApi SetSingleInstanceApi(const SingleInstanceApi& api) { return g_api.Install(api); }

BOOL ClaimSingleInstance() {
    const SingleInstanceApi api = ApiInUse();
    // The handle is never closed: the system releases the mutex when the
    // process ends, which is exactly the instance's lifetime.
    api.createMutex(nullptr, TRUE, kSingleInstanceName);
    const DWORD error = api.getLastError();
    // A copy started elevated creates the mutex with rights this copy lacks:
    // it is refused access to a mutex that exists. Any other failure (the
    // name taken by another kind of object, say) lets this instance go on
    // as the first.
    return error != ERROR_ALREADY_EXISTS && error != ERROR_ACCESS_DENIED;
}

HWND FindRunningInstanceWindow() {
    HWND window = ::GetWindow(::GetDesktopWindow(), GW_CHILD);
    while (window != nullptr) {
        if (::GetPropW(window, kSingleInstanceName) != nullptr) return window;
        window = ::GetWindow(window, GW_HWNDNEXT);
    }
    return nullptr;
}

void BringToFront(HWND hWnd) {
    if (::IsIconic(hWnd)) ::ShowWindow(hWnd, SW_RESTORE);
    ::SetForegroundWindow(::GetLastActivePopup(hWnd));
}
