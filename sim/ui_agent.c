#include "ui_agent.h"

#define PSAPI_VERSION 2 /* GetProcessMemoryInfo from kernel32, no psapi.dll import */
#include <windows.h>
#include <commctrl.h>
#include <psapi.h>
#include <winternl.h>
#include <tlhelp32.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define ID_BUTTON 1002
#define ID_VERSION 1004
#define ID_PROGRESS 1006
#define ID_MESSAGE 1007
#define TEXT_CHARS 2048
#define LINE_BYTES 16384
#define AGENT_TIMER 0x4C4D

static const WCHAR kCaption[] = L"LMX-A20\xFF0FLMX-B20\x7528\x30D5\x30A1\x30FC\x30E0\x30A6\x30A7\x30A2\x30FB"
                                L"\x30D0\x30FC\x30B8\x30E7\x30F3\x30A2\x30C3\x30D7\x30BD\x30D5\x30C8";

static WCHAR g_logPath[MAX_PATH];
static WCHAR g_resourcesPath[MAX_PATH];
static UINT g_measureMessage;
static BOOL g_started;
static CRITICAL_SECTION g_lock;
static CRITICAL_SECTION g_watchLock;
static char g_lastLine[LINE_BYTES];
static HWND g_dialog;
static WNDPROC g_originalDialogProc;
static BOOL g_timerSet;
static BOOL g_loadTried;
static volatile UINT g_lastMessage;
static volatile WPARAM g_lastParam;

typedef struct Line {
    char text[LINE_BYTES];
    size_t used;
} Line;

static void Append(Line* line, const char* s)
{
    size_t n = strlen(s);
    if (line->used + n < sizeof line->text) {
        memcpy(line->text + line->used, s, n + 1);
        line->used += n;
    }
}

/* JSON string with every non-ASCII unit escaped, so the log stays exact. */
static void AppendJsonString(Line* line, const WCHAR* s)
{
    char unit[8];
    Append(line, "\"");
    for (; *s; s++) {
        if (*s >= 0x20 && *s < 0x7F && *s != '"' && *s != '\\') {
            unit[0] = (char)*s;
            unit[1] = 0;
        } else {
            sprintf(unit, "\\u%04x", (unsigned)*s);
        }
        Append(line, unit);
    }
    Append(line, "\"");
}

/* The whole record in one write: a reader polling the file then sees a
 * record either complete, with its newline, or not at all. */
static void AppendRecord(const WCHAR* path, const Line* line)
{
    HANDLE file = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return;
    DWORD written;
    WriteFile(file, line->text, (DWORD)line->used, &written, NULL);
    CloseHandle(file);
}

static void ControlText(HWND parent, int id, WCHAR* out)
{
    DWORD_PTR ignored;
    out[0] = 0;
    HWND control = GetDlgItem(parent, id);
    if (control)
        SendMessageTimeoutW(control, WM_GETTEXT, TEXT_CHARS, (LPARAM)out, SMTO_NORMAL, 1000, &ignored);
}

typedef struct BoxSearch {
    Line* line;
    int count;
} BoxSearch;

static BOOL CALLBACK CollectBox(HWND hwnd, LPARAM param)
{
    BoxSearch* search = (BoxSearch*)param;
    DWORD pid = 0;
    WCHAR cls[64], caption[256], text[TEXT_CHARS];
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid != GetCurrentProcessId() || hwnd == g_dialog || !IsWindowVisible(hwnd))
        return TRUE;
    GetClassNameW(hwnd, cls, 64);
    if (lstrcmpW(cls, L"#32770") != 0)
        return TRUE;
    InternalGetWindowText(hwnd, caption, 256);
    ControlText(hwnd, 0xFFFF, text);
    Append(search->line, search->count++ ? ",{\"caption\":" : "{\"caption\":");
    AppendJsonString(search->line, caption);
    Append(search->line, ",\"text\":");
    AppendJsonString(search->line, text);
    Append(search->line, "}");
    return TRUE;
}

static const char* CloseState(HWND dialog)
{
    HMENU menu = GetSystemMenu(dialog, FALSE);
    if (!menu)
        return "unknown";
    UINT state = GetMenuState(menu, SC_CLOSE, MF_BYCOMMAND);
    if (state == (UINT)-1)
        return "missing";
    return (state & (MF_GRAYED | MF_DISABLED)) ? "grayed" : "enabled";
}

/* byMessage: made right after the dialog handled one of the watched
 * messages, which "last" then names; a record of the timer repeats the
 * last message handled, so it says so. */
static void Snapshot(BOOL byMessage)
{
    /* Gathered before taking the lock: reading a control of the dialog's
     * thread from the agent's thread waits for that thread. */
    WCHAR message[TEXT_CHARS], version[TEXT_CHARS];
    Line line;
    char number[64];
    HWND dialog = g_dialog;
    if (!dialog)
        return;
    line.used = 0;
    line.text[0] = 0;
    ControlText(dialog, ID_MESSAGE, message);
    ControlText(dialog, ID_VERSION, version);
    HWND bar = GetDlgItem(dialog, ID_PROGRESS);
    HWND button = GetDlgItem(dialog, ID_BUTTON);
    sprintf(number, "{\"pos\":%d,\"button\":%d,\"close\":\"", bar ? (int)SendMessageW(bar, PBM_GETPOS, 0, 0) : -1,
            button ? (IsWindowEnabled(button) ? 1 : 0) : -1);
    Append(&line, number);
    Append(&line, CloseState(dialog));
    Append(&line, "\",\"message\":");
    AppendJsonString(&line, message);
    Append(&line, ",\"version\":");
    AppendJsonString(&line, version);
    Append(&line, ",\"boxes\":[");
    BoxSearch search = {&line, 0};
    EnumWindows(CollectBox, (LPARAM)&search);
    Append(&line, "]");
    sprintf(number, ",\"last\":[%u,%d]", g_lastMessage, (int)g_lastParam);
    Append(&line, number);
    EnterCriticalSection(&g_lock);
    if (strcmp(line.text, g_lastLine) != 0) {
        strcpy(g_lastLine, line.text);
        sprintf(number, ",\"by\":\"%s\",\"t\":%lu}\n", byMessage ? "message" : "timer",
                (unsigned long)GetTickCount());
        Append(&line, number);
        AppendRecord(g_logPath, &line);
    }
    LeaveCriticalSection(&g_lock);
}

/* Runs on the dialog's thread: records what the dialog shows right after
 * it has handled each private message or device-list change, so no state
 * is missed however short it lasts. */
static void CALLBACK OnTimer(HWND hwnd, UINT msg, UINT_PTR id, DWORD time)
{
    (void)hwnd;
    (void)msg;
    (void)id;
    (void)time;
    Snapshot(FALSE);
}

/* The process's own resources as Windows counts them, for the soak: its
 * handles, its threads and the memory it has committed for itself. */
static DWORD CountOwnThreads(void)
{
    DWORD count = 0, self = GetCurrentProcessId();
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self)
            count++;
    CloseHandle(snapshot);
    return count;
}

typedef LONG(WINAPI* QuerySystemFn)(SYSTEM_INFORMATION_CLASS, PVOID, ULONG, PULONG);

/* Wine's GetProcessHandleCount is a stub that reports 0; its system handle
 * table is real, so this process's entries in it are the count there. */
static DWORD CountOwnHandlesInSystemTable(void)
{
    QuerySystemFn query = (QuerySystemFn)(void (*)(void))GetProcAddress(GetModuleHandleW(L"ntdll.dll"),
                                                                         "NtQuerySystemInformation");
    if (!query)
        return 0;
    DWORD count = 0, self = GetCurrentProcessId();
    for (ULONG size = 1 << 16; size <= (1u << 26); size *= 2) {
        SYSTEM_HANDLE_INFORMATION* table = (SYSTEM_HANDLE_INFORMATION*)malloc(size);
        if (!table)
            return 0;
        LONG status = query(SystemHandleInformation, table, size, NULL);
        if (status == 0) {
            for (ULONG i = 0; i < table->Count; i++)
                if (table->Handle[i].OwnerPid == self)
                    count++;
        }
        free(table);
        if (status != (LONG)0xC0000004L) /* anything but STATUS_INFO_LENGTH_MISMATCH */
            break;
    }
    return count;
}

static void RecordResources(void)
{
    DWORD handles = 0;
    /* Counted before the thread snapshot opens a handle of its own. */
    if (!GetProcessHandleCount(GetCurrentProcess(), &handles) || handles == 0)
        handles = CountOwnHandlesInSystemTable();
    DWORD threads = CountOwnThreads();
    PROCESS_MEMORY_COUNTERS_EX memory;
    memset(&memory, 0, sizeof memory);
    memory.cb = sizeof memory;
    GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&memory, sizeof memory);
    /* Windows reports the private commit in both fields; Wine only in
     * PagefileUsage (its anonymous resident and swapped memory). */
    SIZE_T privateBytes = memory.PrivateUsage ? memory.PrivateUsage : memory.PagefileUsage;
    Line line;
    sprintf(line.text, "{\"handles\":%lu,\"threads\":%lu,\"private\":%lu,\"working_set\":%lu,\"t\":%lu}\n",
            (unsigned long)handles, (unsigned long)threads, (unsigned long)privateBytes,
            (unsigned long)memory.WorkingSetSize, (unsigned long)GetTickCount());
    line.used = strlen(line.text);
    AppendRecord(g_resourcesPath, &line);
}

static LRESULT CALLBACK WatchProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    /* The periodic look (for message boxes, and whatever changed without a
     * message) also runs on this thread, between two messages, so it never
     * sees the dialog half-way through showing a state. */
    if (!g_timerSet)
        g_timerSet = SetTimer(hwnd, AGENT_TIMER, 25, OnTimer) != 0;
    /* Asked for by the probe, answered here and never seen by the dialog. */
    if (msg == g_measureMessage && msg != 0) {
        if (g_resourcesPath[0])
            RecordResources();
        return 1;
    }
    LRESULT result = CallWindowProcW(g_originalDialogProc, hwnd, msg, wParam, lParam);
    if ((msg >= WM_APP + 1 && msg <= WM_APP + 5) || msg == WM_DEVICECHANGE) {
        g_lastMessage = msg;
        g_lastParam = wParam;
        Snapshot(TRUE);
    }
    return result;
}

static BOOL CALLBACK FindDialog(HWND hwnd, LPARAM param)
{
    DWORD pid = 0;
    WCHAR caption[128];
    GetWindowThreadProcessId(hwnd, &pid);
    if (pid == GetCurrentProcessId() && InternalGetWindowText(hwnd, caption, 128) && lstrcmpW(caption, kCaption) == 0) {
        *(HWND*)param = hwnd;
        return FALSE;
    }
    return TRUE;
}

void UiAgentWatchDialog(void)
{
    if (!g_started)
        return;
    /* Both the agent's thread and the program's threads (through the
     * device functions) come here; one of them subclasses, once. */
    EnterCriticalSection(&g_watchLock);
    if (!g_dialog || !IsWindow(g_dialog)) {
        HWND found = NULL;
        EnumWindows(FindDialog, (LPARAM)&found);
        if (found) {
            if (!g_measureMessage)
                g_measureMessage = RegisterWindowMessageW(L"LmxSimAgentMeasure");
            g_originalDialogProc = (WNDPROC)GetWindowLongPtrW(found, GWLP_WNDPROC);
            SetWindowLongPtrW(found, GWLP_WNDPROC, (LONG_PTR)WatchProc);
            g_dialog = found;
            /* Lets the dialog's thread record its first look at once. */
            PostMessageW(found, WM_NULL, 0, 0);
        }
    }
    LeaveCriticalSection(&g_watchLock);
}

/* With LMX_SIM_AGENT_LOAD naming a DLL, loads it once by its bare name,
 * after start-up, as Windows' own components load theirs, and records in
 * C:\lmxsim\agent-load.txt where it came from: "already <path>" when it was
 * loaded before (the test then proves nothing), "loaded <path>", or
 * "failed <error>". */
static void LoadByBareNameIfAsked(void)
{
    WCHAR name[MAX_PATH], path[MAX_PATH] = L"";
    char line[3 * MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"LMX_SIM_AGENT_LOAD", name, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    HMODULE module = GetModuleHandleW(name);
    const char* how = "already";
    if (!module) {
        module = LoadLibraryW(name);
        how = "loaded";
    }
    if (module) {
        GetModuleFileNameW(module, path, MAX_PATH);
        sprintf(line, "%s %ls", how, path);
    } else {
        sprintf(line, "failed %lu", (unsigned long)GetLastError());
    }
    HANDLE file = CreateFileW(L"C:\\lmxsim\\agent-load.txt", GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (file != INVALID_HANDLE_VALUE) {
        DWORD written;
        WriteFile(file, line, (DWORD)strlen(line), &written, NULL);
        CloseHandle(file);
    }
}

/* How long the agent's own search waits before its first look; a test
 * sets it to stand for an agent thread that a loaded machine runs late. */
static DWORD FirstLookDelayMs(void)
{
    WCHAR text[16];
    DWORD n = GetEnvironmentVariableW(L"LMX_SIM_AGENT_LATE_MS", text, 16);
    return (n == 0 || n >= 16) ? 0 : (DWORD)wcstoul(text, NULL, 10);
}

/* The search from the device functions finds the dialog before a check can
 * report to it, however late this thread runs; this one finds it when
 * nothing in the program enumerates devices. */
static DWORD WINAPI AgentThread(LPVOID unused)
{
    (void)unused;
    Sleep(FirstLookDelayMs());
    for (;;) {
        UiAgentWatchDialog();
        /* After start-up, from this thread, as Windows' own components load theirs. */
        if (g_dialog && !g_loadTried) {
            g_loadTried = TRUE;
            LoadByBareNameIfAsked();
        }
        Sleep(g_dialog ? 100 : 5);
    }
    return 0;
}

void UiAgentStartIfAsked(void)
{
    DWORD n = GetEnvironmentVariableW(L"LMX_SIM_AGENT", g_logPath, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return;
    n = GetEnvironmentVariableW(L"LMX_SIM_AGENT_RESOURCES", g_resourcesPath, MAX_PATH);
    if (n >= MAX_PATH)
        g_resourcesPath[0] = 0;
    InitializeCriticalSection(&g_lock);
    InitializeCriticalSection(&g_watchLock);
    g_started = TRUE;
    HANDLE thread = CreateThread(NULL, 0, AgentThread, NULL, 0, NULL);
    if (thread)
        CloseHandle(thread);
}
