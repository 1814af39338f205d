#include "framework/system_library.h"

#include "framework/cstring.h"
#include "framework/replaceable_api.h"

namespace {

CReplaceableApi<SystemLibraryApi> g_api;

SystemLibraryApi ApiInUse() {
    SystemLibraryApi api = g_api.Installed();
    if (api.loadLibraryEx == nullptr) api.loadLibraryEx = ::LoadLibraryExW;
    if (api.getSystemDirectory == nullptr) api.getSystemDirectory = ::GetSystemDirectoryW;
    if (api.getLastError == nullptr) api.getLastError = ::GetLastError;
    return api;
}

// The library's full path in the system directory, or empty when the
// directory cannot be had whole: a cut-off path could name another folder.
CString PathInSystemDirectory(const SystemLibraryApi& api, const wchar_t* name) {
    wchar_t directory[MAX_PATH];
    // 0 is a failure; a result as large as the buffer is the size it would
    // have needed, and the buffer then holds no path at all.
    const UINT length = api.getSystemDirectory(directory, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return CString();
    directory[length] = L'\0';  // the count says where the path ends
    CString path(directory);
    // Only a system directory at a drive's root ends in a separator.
    if (directory[length - 1] != L'\\') path += L"\\";
    path += name;
    return path;
}

}  // namespace

SystemLibraryApi SetSystemLibraryApi(const SystemLibraryApi& api) { return g_api.Install(api); }

HMODULE LoadSystemLibrary(const wchar_t* name) {
    const SystemLibraryApi api = ApiInUse();
    // Always by its full path: a bare name is first matched against the
    // modules already loaded, and a copy of the same name that something
    // took from the program's folder would be handed back.
    const CString path = PathInSystemDirectory(api, name);
    if (path.IsEmpty()) return nullptr;
    const HMODULE module = api.loadLibraryEx(path, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Windows 7 and Vista without KB2533623 do not know the flag and refuse
    // the whole call with ERROR_INVALID_PARAMETER. Any other failure is the
    // system's answer for the library itself and stands.
    if (module != nullptr || api.getLastError() != ERROR_INVALID_PARAMETER) return module;
    // The library's own dependencies are looked up by name: by default the
    // loader looks for them in the program's folder first, where a planted
    // copy may wait. LOAD_WITH_ALTERED_SEARCH_PATH (known to every Windows
    // we run on) puts the library's folder, the system directory, in the
    // program folder's place.
    return api.loadLibraryEx(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}
