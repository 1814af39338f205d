// Loading system DLLs from the system directory only, on a Windows that
// knows LOAD_LIBRARY_SEARCH_SYSTEM32 and on a Windows 7 that refuses it.
#include <gtest/gtest.h>

#include <cwchar>
#include <cwctype>
#include <ostream>
#include <string>
#include <vector>

#include "framework/system_library.h"
#include "tests/support/windows7_loader.h"

namespace {

// --- through scripted system calls --------------------------------------

const HMODULE kByFlag = reinterpret_cast<HMODULE>(0x10000);
const HMODULE kByPath = reinterpret_cast<HMODULE>(0x20000);

struct LoadCall {
    std::wstring name;
    DWORD flags;
    bool operator==(const LoadCall& other) const { return name == other.name && flags == other.flags; }
};

void PrintTo(const LoadCall& call, std::ostream* os) {
    *os << '{' << std::string(call.name.begin(), call.name.end()) << ", 0x" << std::hex << call.flags << '}';
}

struct LoaderCase {
    const char* name;
    HMODULE byFlag;         // what the system-directory-only load gives
    DWORD error;            // the last error after it
    std::wstring directory; // the system directory; empty: GetSystemDirectoryW fails
    HMODULE byPath;         // what a load by full path gives
    std::vector<LoadCall> expectedCalls;
    HMODULE expected;
};

void PrintTo(const LoaderCase& c, std::ostream* os) { *os << c.name; }

const LoaderCase* g_case = nullptr;
std::vector<LoadCall> g_calls;

HMODULE WINAPI ScriptedLoad(LPCWSTR name, HANDLE, DWORD flags) {
    g_calls.push_back({name, flags});
    return g_calls.size() == 1 ? g_case->byFlag : g_case->byPath;
}

DWORD WINAPI ScriptedError() { return g_case->error; }

// As the real one: a buffer too small gets the size it would need (with the
// terminator). What it holds then is a cut-off path, to catch a loader that
// uses it all the same.
UINT WINAPI ScriptedDirectory(LPWSTR buffer, UINT size) {
    const std::wstring& directory = g_case->directory;
    if (directory.empty()) return 0;
    if (directory.size() + 1 > size) {
        std::wmemcpy(buffer, directory.c_str(), size - 1);
        buffer[size - 1] = L'\0';
        return static_cast<UINT>(directory.size() + 1);
    }
    std::wmemcpy(buffer, directory.c_str(), directory.size() + 1);
    return static_cast<UINT>(directory.size());
}

class SystemLibraryLoader : public ::testing::TestWithParam<LoaderCase> {
protected:
    void SetUp() override {
        g_case = &GetParam();
        g_calls.clear();
        m_previous = SetSystemLibraryApi({&ScriptedLoad, &ScriptedDirectory, &ScriptedError});
    }
    void TearDown() override {
        const SystemLibraryApi mine = SetSystemLibraryApi(m_previous);
        EXPECT_EQ(mine.loadLibraryEx, &ScriptedLoad) << "the setter must hand back what was installed";
    }
    SystemLibraryApi m_previous;
};

TEST_P(SystemLibraryLoader, TakesTheSystemCopyOrNothing) {
    EXPECT_EQ(LoadSystemLibrary(L"version.dll"), GetParam().expected);
    EXPECT_EQ(g_calls, GetParam().expectedCalls);
}

const std::wstring kSystem32 = L"C:\\windows\\system32";
const std::wstring kLongest(MAX_PATH - 1, L'd');  // with its terminator, exactly the buffer
const std::wstring kTooLong(MAX_PATH, L'd');

// Both loads name the library by its full path: a bare name would first be
// matched against the modules already loaded.
LoadCall Flagged(const std::wstring& path) { return {path, LOAD_LIBRARY_SEARCH_SYSTEM32}; }
LoadCall ByPath(const std::wstring& path) { return {path, LOAD_WITH_ALTERED_SEARCH_PATH}; }
const LoadCall kFlagged = Flagged(L"C:\\windows\\system32\\version.dll");

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemLibraryLoader,
    ::testing::Values(
        // A stale ERROR_INVALID_PARAMETER from earlier must not start a second load.
        LoaderCase{"FlagKnown", kByFlag, ERROR_INVALID_PARAMETER, kSystem32, kByPath, {kFlagged}, kByFlag},
        LoaderCase{"FlagRefused", nullptr, ERROR_INVALID_PARAMETER, kSystem32, kByPath,
                   {kFlagged, ByPath(L"C:\\windows\\system32\\version.dll")}, kByPath},
        LoaderCase{"FlagRefusedAndFullPathFails", nullptr, ERROR_INVALID_PARAMETER, kSystem32, nullptr,
                   {kFlagged, ByPath(L"C:\\windows\\system32\\version.dll")}, nullptr},
        LoaderCase{"SystemDirectoryAtTheRoot", nullptr, ERROR_INVALID_PARAMETER, L"C:\\", kByPath,
                   {Flagged(L"C:\\version.dll"), ByPath(L"C:\\version.dll")}, kByPath},
        LoaderCase{"LongestSystemDirectory", nullptr, ERROR_INVALID_PARAMETER, kLongest, kByPath,
                   {Flagged(kLongest + L"\\version.dll"), ByPath(kLongest + L"\\version.dll")}, kByPath},
        LoaderCase{"LibraryMissing", nullptr, ERROR_MOD_NOT_FOUND, kSystem32, kByPath, {kFlagged}, nullptr},
        LoaderCase{"AccessDenied", nullptr, ERROR_ACCESS_DENIED, kSystem32, kByPath, {kFlagged}, nullptr},
        // Without the whole system directory nothing is loaded at all.
        LoaderCase{"NoSystemDirectory", kByFlag, 0, L"", kByPath, {}, nullptr},
        LoaderCase{"SystemDirectoryTooLong", kByFlag, 0, kTooLong, kByPath, {}, nullptr}),
    [](const ::testing::TestParamInfo<LoaderCase>& info) { return info.param.name; });

// --- under Wine, really loaded ------------------------------------------

std::wstring Lower(std::wstring text) {
    for (auto& c : text) c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

std::wstring ModulePath(HMODULE module) {
    wchar_t path[MAX_PATH] = {};
    ::GetModuleFileNameW(module, path, MAX_PATH);
    return path;
}

std::wstring ProgramDirectory() {
    const std::wstring program = ModulePath(nullptr);
    return program.substr(0, program.find_last_of(L"\\/") + 1);
}

bool PlantedCopyLoaded() { return ::GetEnvironmentVariableW(L"LMX_PLANTED_LIBRARY_LOADED", nullptr, 0) != 0; }

// winusb.dll: a system DLL that nothing else in this program loads, with a
// copy planted beside the program (tests/framework/CMakeLists.txt).
const wchar_t kLibrary[] = L"winusb.dll";

void ExpectTheSystemCopy(HMODULE module) {
    ASSERT_NE(module, nullptr);
    const std::wstring loaded = Lower(ModulePath(module));
    EXPECT_EQ(loaded, Lower(Windows7Loader::InSystemDirectory(kLibrary)));
    EXPECT_NE(::GetProcAddress(module, "WinUsb_Initialize"), nullptr);
    EXPECT_FALSE(PlantedCopyLoaded());
}

class SystemLibraryUnderWine : public ::testing::Test {
protected:
    void SetUp() override {
        const std::wstring planted = ProgramDirectory() + kLibrary;
        ASSERT_NE(::GetFileAttributesW(planted.c_str()), INVALID_FILE_ATTRIBUTES)
            << "the planted copy is missing, so this test would prove nothing: " << Narrow(planted);
        // Already loaded, a library would be found by name wherever the loader looked.
        ASSERT_EQ(::GetModuleHandleW(kLibrary), nullptr);
    }
};

TEST_F(SystemLibraryUnderWine, LoadsTheSystemCopyWhereTheFlagIsKnown) {
    const HMODULE module = LoadSystemLibrary(kLibrary);
    ExpectTheSystemCopy(module);
    if (module) ::FreeLibrary(module);
}

TEST_F(SystemLibraryUnderWine, LoadsTheSystemCopyByItsFullPathWhereTheFlagIsRefused) {
    HMODULE module = nullptr;
    {
        Windows7Loader windows7;
        module = LoadSystemLibrary(kLibrary);
        EXPECT_EQ(Windows7Loader::Forwarded(), std::vector<std::wstring>{Windows7Loader::InSystemDirectory(kLibrary)});
    }
    ExpectTheSystemCopy(module);
    if (module) ::FreeLibrary(module);
}

}  // namespace
