/*
 * Runs the dialog modally on its own thread and watches it through two hooks on that thread. One
 * hook catches WM_INITDIALOG to learn the window. The other sees each message the thread removes
 * from its queue: it records the private ones, notes flush markers and can stop the thread. Flush
 * posts a numbered marker and polls until the hook has seen it, so everything posted earlier has
 * been handled. The state lives in globals guarded by g_lock, and each new runner clears the
 * record and the window.
 */
#include "tests/app/dialog_runner.h"

#include <commctrl.h>

#include <atomic>
#include <mutex>
#include <sstream>

#include "app/task_registry.h"
#include "app/update_messages.h"
#include "app/worker_tasks.h"
#include "framework/framework.h"
#include "res/resource.h"

namespace {

// No code here handles this message. RecordPosted only notes its wParam when the dialog's thread
// removes it from the queue.
constexpr UINT kFlushMarker = WM_APP + 50;

std::mutex g_lock;
std::vector<PostedMessage> g_messages;
HWND g_dialogWindow = nullptr;
// Markers count up and are compared with <, so a later marker also satisfies a wait for an earlier
// one.
std::atomic<WPARAM> g_lastMarkerSeen{0};
std::atomic<WPARAM> g_nextMarker{0};
std::atomic<int> g_escapeKeys{0};

// One hold at a time: the message it waits for, and two manual-reset events.
struct Hold {
    // This flag is atomic because the test thread arms and disarms it while the hook on the
    // dialog's thread reads it.
    std::atomic<bool> armed{false};
    UINT message = 0;
    WPARAM wParam = 0;
    // Manual-reset events stay set until HoldAt resets them, so WaitHeld still succeeds when it is
    // called after the hold began.
    HANDLE held = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE released = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
};
Hold g_hold;

void HoldIfArmed(const MSG& msg) {
    if (!g_hold.armed || msg.message != g_hold.message || msg.wParam != g_hold.wParam) return;
    // The hold is disarmed before blocking, so it stops the thread once. The 60-second cap keeps a
    // hold that is never released from blocking the thread forever.
    g_hold.armed = false;
    ::SetEvent(g_hold.held);
    ::WaitForSingleObject(g_hold.released, 60000);
}

bool IsPrivate(UINT message) {
    return message == WM_REFRESH_UI || message == WM_CHECK_RESULT || message == WM_SET_STATE ||
           message == WM_SET_PROGRESS || message == WM_APP + 3;
}

// Sees every message the dialog's loop takes out of the queue, in order.
LRESULT CALLBACK RecordPosted(int code, WPARAM wParam, LPARAM lParam) {
    // Only removals are counted, because a PM_NOREMOVE peek would show the same message again.
    // Escape keys count on any window of the thread, while the record keeps only messages
    // addressed to the dialog itself.
    if (code == HC_ACTION && wParam == PM_REMOVE) {
        const MSG* msg = reinterpret_cast<const MSG*>(lParam);
        if (msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) ++g_escapeKeys;
        std::lock_guard<std::mutex> hold(g_lock);
        if (msg->hwnd != nullptr && msg->hwnd == g_dialogWindow) {
            if (IsPrivate(msg->message)) g_messages.push_back(PostedMessage{msg->message, msg->wParam});
            if (msg->message == kFlushMarker) g_lastMarkerSeen = msg->wParam;
        }
    }
    // The hold runs after the lock is released, so the test thread can read the record while the
    // dialog's thread is stopped.
    if (code == HC_ACTION && wParam == PM_REMOVE) HoldIfArmed(*reinterpret_cast<const MSG*>(lParam));
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

const char* NameOf(UINT message) {
    switch (message) {
        case WM_REFRESH_UI: return "REFRESH";
        case WM_CHECK_RESULT: return "CHECK_RESULT";
        case WM_SET_STATE: return "SET_STATE";
        case WM_SET_PROGRESS: return "PROGRESS";
        default: return "OTHER";
    }
}

}  // namespace

std::string Describe(const std::vector<PostedMessage>& messages) {
    std::ostringstream text;
    for (const auto& m : messages) {
        text << NameOf(m.message);
        // wParam is printed as signed, so a negative value reads as negative.
        if (m.message != WM_REFRESH_UI) text << ' ' << static_cast<long>(static_cast<LONG_PTR>(m.wParam));
        text << "; ";
    }
    return text.str();
}

std::wstring ResourceText(UINT id) {
    const wchar_t* text = nullptr;
    // With a zero buffer length, LoadStringW returns a pointer into the resource and its length.
    // That text has no terminating null, so the length bounds the copy, and an absent entry gives
    // an empty string.
    const int length = ::LoadStringW(::GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    return length > 0 ? std::wstring(text, static_cast<std::size_t>(length)) : std::wstring();
}

// Notes the dialog's window as soon as it gets WM_INITDIALOG.
LRESULT CALLBACK WatchInit(int code, WPARAM wParam, LPARAM lParam) {
    const CWPSTRUCT* call = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && call->message == WM_INITDIALOG) {
        std::lock_guard<std::mutex> hold(g_lock);
        // Only the first WM_INITDIALOG after a reset is kept, so a later dialog on this thread
        // does not replace the window.
        if (g_dialogWindow == nullptr) g_dialogWindow = call->hwnd;
    }
    return ::CallNextHookEx(nullptr, code, wParam, lParam);
}

DialogRunner::DialogRunner()
    : m_finished(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_messages.clear();
        g_dialogWindow = nullptr;
    }
    g_escapeKeys = 0;
    m_thread = std::thread([this] { Run(); });
    // Waits about 20 seconds (2000 × 10 ms), stopping early if DoModal already returned. The flush
    // then ensures that what the dialog posted to itself while starting has been handled.
    for (int i = 0; i < 2000 && m_hWnd == nullptr && !Finished(); ++i) {
        ::Sleep(10);
        std::lock_guard<std::mutex> hold(g_lock);
        m_hWnd = g_dialogWindow;
    }
    if (m_hWnd != nullptr) Flush();
}

DialogRunner::~DialogRunner() {
    // A hold is released first: otherwise the dialog's thread stays blocked in the hook, never
    // takes WM_CLOSE, and the join waits out the hold's 60 seconds.
    ReleaseHeld();
    if (!Finished() && m_hWnd != nullptr) {
        // Nothing closes the dialog while an update runs.
        WaitForRecordedTasks(UpdateThread, 60000);
        ShowState(STATE_NO_DEVICE);
        Post(WM_CLOSE);
    }
    if (m_thread.joinable()) m_thread.join();
    // The dialog is deleted only after the join, once its thread no longer uses it.
    delete m_dialog;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_dialogWindow = nullptr;
    }
    ::CloseHandle(m_finished);
}

void DialogRunner::Run() {
    // The hooks are installed before the dialog exists, so WatchInit sees its WM_INITDIALOG.
    const HHOOK posted = ::SetWindowsHookExW(WH_GETMESSAGE, RecordPosted, nullptr, ::GetCurrentThreadId());
    const HHOOK init = ::SetWindowsHookExW(WH_CALLWNDPROC, WatchInit, nullptr, ::GetCurrentThreadId());
    m_dialog = new CKR52xBriselUpdateDlg;
    AfxGetApp()->m_pMainWnd = m_dialog;
    m_result = m_dialog->DoModal();
    MSG quit;
    // A WM_QUIT that the modal loop passed on stays in this thread's queue. Taking it out here
    // records its exit code.
    if (::PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) m_quitPassedOn = static_cast<long>(quit.wParam);
    AfxGetApp()->m_pMainWnd = nullptr;
    ::UnhookWindowsHookEx(init);
    ::UnhookWindowsHookEx(posted);
    ::SetEvent(m_finished);
    // The object stays until the runner goes, so late reads stay harmless.
}

void DialogRunner::Flush() {
    if (Finished()) return;
    const WPARAM marker = ++g_nextMarker;
    Post(kFlushMarker, marker);
    // Polls every 5 ms for up to about 15 seconds, and stops if the dialog has finished, since its
    // thread then never removes the marker.
    for (int i = 0; i < 3000 && g_lastMarkerSeen < marker && !Finished(); ++i) ::Sleep(5);
}

bool DialogRunner::WaitUntil(const std::function<bool()>& done, DWORD timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        // The flush comes before each check, so a condition on recorded messages sees everything
        // posted before the call. One last check also runs after the deadline passes.
        Flush();
        if (done()) return true;
        if (::GetTickCount64() > deadline) return false;
        ::Sleep(10);
    }
}

std::vector<PostedMessage> DialogRunner::Messages() const {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_messages;
}

void DialogRunner::ClearMessages() {
    std::lock_guard<std::mutex> hold(g_lock);
    g_messages.clear();
}

int DialogRunner::EscapeKeysSeen() const { return g_escapeKeys; }

void DialogRunner::ShowState(int state) {
    // The messages are posted in the order the update task uses, and the flush makes both handled
    // on return.
    Post(WM_SET_STATE, static_cast<WPARAM>(state));
    Post(WM_REFRESH_UI);
    Flush();
}

void DialogRunner::HoldAt(UINT message, WPARAM wParam) {
    ::ResetEvent(g_hold.held);
    ::ResetEvent(g_hold.released);
    g_hold.message = message;
    g_hold.wParam = wParam;
    // The target is written and both events are reset before the flag is set, so the hook never
    // matches a stale target.
    g_hold.armed = true;
}

bool DialogRunner::WaitHeld(DWORD timeoutMs) const {
    return ::WaitForSingleObject(g_hold.held, timeoutMs) == WAIT_OBJECT_0;
}

void DialogRunner::ReleaseHeld() {
    g_hold.armed = false;
    ::SetEvent(g_hold.released);
}

void DialogRunner::ClickStart() {
    Post(WM_COMMAND, MAKEWPARAM(IDC_START_UPDATE, BN_CLICKED),
         reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDC_START_UPDATE)));
}

UINT DialogRunner::CloseMenuState() const {
    return ::GetMenuState(::GetSystemMenu(m_hWnd, FALSE), SC_CLOSE, MF_BYCOMMAND);
}

// Either flag counts as disabled.
bool DialogRunner::CloseEnabled() const { return (CloseMenuState() & (MF_GRAYED | MF_DISABLED)) == 0; }

bool DialogRunner::ButtonEnabled() const { return ::IsWindowEnabled(::GetDlgItem(m_hWnd, IDC_START_UPDATE)) != FALSE; }

std::wstring DialogRunner::ControlText(int id) const {
    const HWND control = ::GetDlgItem(m_hWnd, id);
    const int length = ::GetWindowTextLengthW(control);
    // One extra place holds the terminating null. The result is then cut to what was actually
    // copied, which is zero on failure or fewer characters if the text shrank in between.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    const int copied = ::GetWindowTextW(control, &text[0], length + 1);
    text.resize(copied > 0 ? static_cast<std::size_t>(copied) : 0);
    return text;
}

int DialogRunner::BarPosition() const {
    // The message is sent across threads, so the dialog's own thread answers PBM_GETPOS.
    return static_cast<int>(::SendMessageW(::GetDlgItem(m_hWnd, IDC_PROGRESS), PBM_GETPOS, 0, 0));
}
