#pragma once
// One running program per logged-on user.
#include "framework/platform_headers.h"

// The two system calls the instance claim makes; tests install functions of
// their own. A default-constructed set stands for the system's.
struct SingleInstanceApi {
    HANDLE(WINAPI* createMutex)(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCWSTR name) = nullptr;
    DWORD(WINAPI* getLastError)() = nullptr;
};

// Installs functions of one's own and returns the previous ones.
SingleInstanceApi SetSingleInstanceApi(const SingleInstanceApi& api);

// Creates (and keeps, for the life of the process) the named mutex. FALSE
// when another instance holds it already.
BOOL ClaimSingleInstance();

// The first top-level window, in Z order, that carries the instance
// property; null when there is none.
HWND FindRunningInstanceWindow();

// Restores a minimised window and brings it, or its last active popup such
// as an open message box, to the front.
void BringToFront(HWND hWnd);
