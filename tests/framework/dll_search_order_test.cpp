// Restricting the process's search for DLLs to the system directory, through
// scripted system calls: the real ones would change this test program's
// search for good.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/dll_search_order.h"

namespace {

struct SearchCase {
    const char* name;
    bool kernel32Found;
    bool exported;       // kernel32 has SetDefaultDllDirectories
    BOOL setDefaultResult;
    bool currentDirectoryDropped;  // the SetDllDirectory("") fallback
    BOOL expected;
};

const SearchCase* g_case = nullptr;
std::vector<DWORD> g_restrictions;         // flags of SetDefaultDllDirectories
std::vector<std::wstring> g_dllDirectories;  // paths of SetDllDirectory
const HMODULE kKernel32 = reinterpret_cast<HMODULE>(0x30000);

BOOL WINAPI ScriptedSetDefaultDllDirectories(DWORD flags) {
    g_restrictions.push_back(flags);
    return g_case->setDefaultResult;
}

HMODULE WINAPI ScriptedModuleHandle(LPCWSTR name) {
    return g_case->kernel32Found && std::wstring(name) == L"kernel32.dll" ? kKernel32 : nullptr;
}

FARPROC WINAPI ScriptedProcAddress(HMODULE module, LPCSTR name) {
    if (module != kKernel32 || !g_case->exported || std::string(name) != "SetDefaultDllDirectories") return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ScriptedSetDefaultDllDirectories));
}

BOOL WINAPI ScriptedSetDllDirectory(LPCWSTR path) {
    g_dllDirectories.push_back(path == nullptr ? L"(null)" : path);
    return TRUE;
}

class DllSearchOrder : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override {
        g_case = &GetParam();
        g_restrictions.clear();
        g_dllDirectories.clear();
        m_previous = SetDllSearchApi({&ScriptedModuleHandle, &ScriptedProcAddress, &ScriptedSetDllDirectory});
    }
    void TearDown() override { SetDllSearchApi(m_previous); }
    DllSearchApi m_previous;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// What matters: the outcome, that the restriction asked for the system
// directory alone, and that the current directory leaves the search
// whenever the restriction did not happen; not the order of the lookups.
TEST_P(DllSearchOrder, SystemDirectoryOnlyWhereWindowsKnowsHow) {
    EXPECT_EQ(GetParam().expected, RestrictDllSearchToSystemDirectory());
    for (DWORD flags : g_restrictions) EXPECT_EQ(static_cast<DWORD>(LOAD_LIBRARY_SEARCH_SYSTEM32), flags);
    const std::vector<std::wstring> dropped = {L""};
    EXPECT_EQ(GetParam().currentDirectoryDropped ? dropped : std::vector<std::wstring>(), g_dllDirectories);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DllSearchOrder,
    ::testing::Values(SearchCase{"Windows8AndLater", true, true, TRUE, false, TRUE},
                      SearchCase{"Windows7WithoutTheUpdate", true, false, TRUE, true, FALSE},
                      SearchCase{"RestrictionRefused", true, true, FALSE, true, FALSE},
                      SearchCase{"NoKernel32Handle", false, true, TRUE, true, FALSE}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

}  // namespace
