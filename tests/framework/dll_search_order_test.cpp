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
    std::vector<std::string> expectedCalls;
    BOOL expected;
};

const SearchCase* g_case = nullptr;
std::vector<std::string> g_calls;
const HMODULE kKernel32 = reinterpret_cast<HMODULE>(0x30000);

BOOL WINAPI ScriptedSetDefaultDllDirectories(DWORD flags) {
    g_calls.push_back("SetDefaultDllDirectories " + std::to_string(flags));
    return g_case->setDefaultResult;
}

HMODULE WINAPI ScriptedModuleHandle(LPCWSTR name) {
    g_calls.push_back("GetModuleHandle " + std::string(name, name + std::char_traits<wchar_t>::length(name)));
    return g_case->kernel32Found ? kKernel32 : nullptr;
}

FARPROC WINAPI ScriptedProcAddress(HMODULE module, LPCSTR name) {
    g_calls.push_back(std::string("GetProcAddress ") + (module == kKernel32 ? "kernel32 " : "other ") + name);
    if (!g_case->exported || std::string(name) != "SetDefaultDllDirectories") return nullptr;
    return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&ScriptedSetDefaultDllDirectories));
}

BOOL WINAPI ScriptedSetDllDirectory(LPCWSTR path) {
    g_calls.push_back(path == nullptr ? "SetDllDirectory null" : "SetDllDirectory \"" + std::string(path, path + std::char_traits<wchar_t>::length(path)) + "\"");
    return TRUE;
}

class DllSearchOrder : public ::testing::TestWithParam<SearchCase> {
protected:
    void SetUp() override {
        g_case = &GetParam();
        g_calls.clear();
        m_previous = SetDllSearchApi({&ScriptedModuleHandle, &ScriptedProcAddress, &ScriptedSetDllDirectory});
    }
    void TearDown() override { SetDllSearchApi(m_previous); }
    DllSearchApi m_previous;
};

void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

TEST_P(DllSearchOrder, SystemDirectoryOnlyWhereWindowsKnowsHow) {
    EXPECT_EQ(RestrictDllSearchToSystemDirectory(), GetParam().expected);
    EXPECT_EQ(g_calls, GetParam().expectedCalls);
}

const std::string kFindKernel32 = "GetModuleHandle kernel32.dll";
const std::string kLookUp = "GetProcAddress kernel32 SetDefaultDllDirectories";
const std::string kSystem32Only = "SetDefaultDllDirectories " + std::to_string(LOAD_LIBRARY_SEARCH_SYSTEM32);
const std::string kNoCurrentDirectory = "SetDllDirectory \"\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, DllSearchOrder,
    ::testing::Values(
        SearchCase{"Windows8AndLater", true, true, TRUE, {kFindKernel32, kLookUp, kSystem32Only}, TRUE},
        SearchCase{"Windows7WithoutTheUpdate", true, false, TRUE, {kFindKernel32, kLookUp, kNoCurrentDirectory}, FALSE},
        SearchCase{"RestrictionRefused", true, true, FALSE,
                   {kFindKernel32, kLookUp, kSystem32Only, kNoCurrentDirectory}, FALSE},
        SearchCase{"NoKernel32Handle", false, true, TRUE, {kFindKernel32, kNoCurrentDirectory}, FALSE}),
    [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

}  // namespace
