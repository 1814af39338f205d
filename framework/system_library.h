#pragma once
// Loading a DLL that Windows keeps in its system directory, from there and
// nowhere else: a copy planted beside the program (a Downloads folder) must
// never be taken for it.
#include "framework/platform_headers.h"

// The system calls the loader makes. Tests put functions of their own here
// to play a Windows that lacks the system-directory-only search; a null
// entry stands for the system's own function.
struct SystemLibraryApi {
    HMODULE(WINAPI* loadLibraryEx)(LPCWSTR name, HANDLE file, DWORD flags) = nullptr;
    UINT(WINAPI* getSystemDirectory)(LPWSTR buffer, UINT size) = nullptr;
    DWORD(WINAPI* getLastError)() = nullptr;
};

// Installs functions of one's own and returns the previous ones; a
// default-constructed SystemLibraryApi goes back to the system's.
SystemLibraryApi SetSystemLibraryApi(const SystemLibraryApi& api);

// The named DLL (a bare file name such as L"version.dll") from the system
// directory, loaded by its full path there, or null when it cannot be loaded
// from there. The caller owns
// the reference, as with LoadLibraryExW.
HMODULE LoadSystemLibrary(const wchar_t* name);
