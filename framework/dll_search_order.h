#pragma once
// Where the whole process looks for a DLL that something loads by its bare
// name: Windows' own components do so (theming, on Windows 7 the crypto
// family), and by default the program's folder, for a downloaded program
// the Downloads folder, comes first.
#include "framework/platform_headers.h"

// The system calls the restriction makes; tests install functions of their
// own. A null entry stands for the system's own function.
struct DllSearchApi {
    HMODULE(WINAPI* getModuleHandle)(LPCWSTR name) = nullptr;
    FARPROC(WINAPI* getProcAddress)(HMODULE module, LPCSTR name) = nullptr;
    BOOL(WINAPI* setDllDirectory)(LPCWSTR path) = nullptr;
};

// Installs functions of one's own and returns the previous ones; a
// default-constructed DllSearchApi goes back to the system's.
DllSearchApi SetDllSearchApi(const DllSearchApi& api);

// Makes the system directory the only place a bare-name load searches. To be
// called before anything else, before the first window or common control.
// Where SetDefaultDllDirectories is missing (Windows 7 without KB2533623) or
// refuses, only the current directory can be taken out of the search: TRUE
// when the search is restricted to the system directory, FALSE when only that.
BOOL RestrictDllSearchToSystemDirectory();
