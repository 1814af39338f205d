#pragma once
// Windows 7 without KB2533623, as LoadSystemLibrary meets it: a load that
// asks for the system-directory-only search fails with
// ERROR_INVALID_PARAMETER, and every other load reaches the real loader of
// the Windows (or Wine) underneath, so what it loads is really loaded.
#include <string>
#include <vector>

#include "framework/system_library.h"

class Windows7Loader {
public:
    Windows7Loader() {
        Forwarded().clear();
        SystemLibraryApi api;
        api.loadLibraryEx = &RefuseTheFlag;
        m_previous = SetSystemLibraryApi(api);
    }
    ~Windows7Loader() { SetSystemLibraryApi(m_previous); }
    Windows7Loader(const Windows7Loader&) = delete;
    Windows7Loader& operator=(const Windows7Loader&) = delete;

    // The names the loads that went through were given, in order.
    static std::vector<std::wstring>& Forwarded() {
        static std::vector<std::wstring> names;
        return names;
    }

    // The system directory as GetSystemDirectoryW gives it, with `name` after it.
    static std::wstring InSystemDirectory(const wchar_t* name) {
        wchar_t directory[MAX_PATH] = {};
        ::GetSystemDirectoryW(directory, MAX_PATH);
        return std::wstring(directory) + L"\\" + name;
    }

private:
    static HMODULE WINAPI RefuseTheFlag(LPCWSTR name, HANDLE file, DWORD flags) {
        if (flags & LOAD_LIBRARY_SEARCH_SYSTEM32) {
            ::SetLastError(ERROR_INVALID_PARAMETER);
            return nullptr;
        }
        Forwarded().push_back(name);
        return ::LoadLibraryExW(name, file, flags);
    }

    SystemLibraryApi m_previous;
};
