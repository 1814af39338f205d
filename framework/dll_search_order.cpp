#include "framework/dll_search_order.h"

#include "framework/replaceable_api.h"

namespace {

CReplaceableApi<DllSearchApi> g_api;

DllSearchApi ApiInUse() {
    DllSearchApi api = g_api.Installed();
    if (api.getModuleHandle == nullptr) api.getModuleHandle = ::GetModuleHandleW;
    if (api.getProcAddress == nullptr) api.getProcAddress = ::GetProcAddress;
    if (api.setDllDirectory == nullptr) api.setDllDirectory = ::SetDllDirectoryW;
    return api;
}

using SetDefaultDllDirectoriesFunction = BOOL(WINAPI*)(DWORD directoryFlags);

// Looked up, not imported: an import the system lacks would stop the
// program from starting at all on a Windows 7 without the update.
SetDefaultDllDirectoriesFunction FindSetDefaultDllDirectories(const DllSearchApi& api) {
    const HMODULE kernel32 = api.getModuleHandle(L"kernel32.dll");
    if (kernel32 == nullptr) return nullptr;
    return reinterpret_cast<SetDefaultDllDirectoriesFunction>(
        reinterpret_cast<void*>(api.getProcAddress(kernel32, "SetDefaultDllDirectories")));
}

}  // namespace

DllSearchApi SetDllSearchApi(const DllSearchApi& api) { return g_api.Install(api); }

BOOL RestrictDllSearchToSystemDirectory() {
    const DllSearchApi api = ApiInUse();
    const SetDefaultDllDirectoriesFunction setDefault = FindSetDefaultDllDirectories(api);
    if (setDefault != nullptr && setDefault(LOAD_LIBRARY_SEARCH_SYSTEM32)) return TRUE;
    // An empty string takes the current directory out of the search; the
    // program's folder stays in it, which nothing short of the call above
    // can change.
    api.setDllDirectory(L"");
    return FALSE;
}
