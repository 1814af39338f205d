#include "app/version_api.h"

#include "framework/replaceable_api.h"
#include "framework/system_library.h"

namespace {

CReplaceableApi<VersionApi> g_api;

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

VersionApi LoadSystemVersionApi() {
    VersionApi api;
    // Kept loaded for the life of the process, as an import would be.
    const HMODULE module = LoadSystemLibrary(L"version.dll");
    if (module == nullptr) return api;
    api.getFileVersionInfoSize = Lookup<decltype(api.getFileVersionInfoSize)>(module, "GetFileVersionInfoSizeW");
    api.getFileVersionInfo = Lookup<decltype(api.getFileVersionInfo)>(module, "GetFileVersionInfoW");
    api.verQueryValue = Lookup<decltype(api.verQueryValue)>(module, "VerQueryValueW");
    return api;
}

bool IsInstalled(const VersionApi& api) {
    return api.getFileVersionInfoSize != nullptr || api.getFileVersionInfo != nullptr || api.verQueryValue != nullptr;
}

}  // namespace

VersionApi GetVersionApi() {
    const VersionApi installed = g_api.Installed();
    if (IsInstalled(installed)) return installed;
    static const VersionApi system = LoadSystemVersionApi();
    return system;
}

VersionApi SetVersionApi(const VersionApi& api) { return g_api.Install(api); }
