// The update as the dialog sees it: the exact messages of success and
// failure, the failure box, and the guards around a running update.
#include "framework/platform_headers.h"

#include <dbt.h>

#include <string>
#include <thread>

#include <algorithm>

#include "app/instance_name.h"
#include "app/update_messages.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/process_end_recorder.h"

namespace {

using Sequence = std::vector<PostedMessage>;

class UpdateTest : public DialogTest {
protected:
    void OpenReady() {
        SetPrinter(true, MODEL_A, 0x1000);
        Open();
        ASSERT_EQ(STATE_UPDATE_AVAILABLE, runner->State());
        runner->ClearMessages();
    }
    bool EndsWith(UINT message, WPARAM wParam) {
        const auto messages = runner->Messages();
        return messages.size() >= 2 && messages[messages.size() - 2] == PostedMessage{message, wParam} &&
               messages.back().message == WM_REFRESH_UI;
    }
    bool Succeeded() { return EndsWith(WM_SET_STATE, STATE_WAIT_DISCONNECT); }
    // A successful update whose printer leaves the bus, and whose device-list
    // change the dialog handles, just before it takes `message` (`wParam`)
    // out of its queue: the task has posted everything by then.
    void UpdateWhileThePrinterLeavesAt(UINT message, WPARAM wParam) {
        runner->HoldAt(message, wParam);
        runner->ClickStart();
        ASSERT_TRUE(runner->WaitHeld());
        ASSERT_TRUE(WaitForRecordedTasks(10000));
        SetPrinter(false);
        runner->Notify(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
        runner->ReleaseHeld();
        ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << Describe(runner->Messages());
    }
    bool Failed() { return EndsWith(WM_SET_STATE, STATE_FAILED); }
};

const Sequence kSuccess = {
    {WM_SET_STATE, STATE_UPDATING}, {WM_SET_PROGRESS, 10}, {WM_REFRESH_UI, 0},
    {WM_SET_PROGRESS, 26},          {WM_SET_PROGRESS, 43}, {WM_SET_PROGRESS, 60},
    {WM_SET_PROGRESS, 60},          {WM_SET_STATE, STATE_WAIT_DISCONNECT}, {WM_REFRESH_UI, 0},
};

TEST_F(UpdateTest, SuccessPostsItsSequenceThenWaitsForThePrinterToLeave) {
    OpenReady();
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << Describe(runner->Messages());
    EXPECT_EQ(kSuccess, runner->Messages()) << Describe(runner->Messages());
    EXPECT_EQ(STATE_WAIT_DISCONNECT, runner->State());
    ExpectShows(false, false, IDS_MSG_UPDATING, 60, "waiting for disconnect");
    EXPECT_EQ(1, printer.state.updateBegins);
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    EXPECT_EQ(nullptr, g_pWorkerThread);
    EXPECT_TRUE(boxes.Boxes().empty());

    SetPrinter(false);
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(STATE_COMPLETED, runner->State());
    ExpectShows(true, false, IDS_MSG_COMPLETED, 100, "completed");
}

struct FailureCase {
    const char* name;
    bool present;   // at the time of the update
    int failAtWrite;
    Sequence progress;  // between the first refresh and SET_STATE 7
    int bar;
};

TEST_F(UpdateTest, FailurePostsStateSevenThenShowsTheBoxFromTheTask) {
    const FailureCase cases[] = {
        {"printer gone", false, -1, {}, 10},
        {"begin packet", true, 1, {}, 10},
        {"first data packet", true, 2, {}, 10},
        {"second data packet", true, 3, {{WM_SET_PROGRESS, 26}}, 26},
        {"third data packet", true, 4, {{WM_SET_PROGRESS, 26}, {WM_SET_PROGRESS, 43}}, 43},
        {"last packet", true, 5, {{WM_SET_PROGRESS, 26}, {WM_SET_PROGRESS, 43}, {WM_SET_PROGRESS, 60}}, 60},
    };
    const LPCWSTR appName = AfxGetApp()->m_pszAppName;
    for (const auto& c : cases) {
        OpenReady();
        printer.state.present = c.present;
        printer.state.failAtWrite = c.failAtWrite;
        const std::size_t before = boxes.Boxes().size();
        runner->ClickStart();
        ASSERT_TRUE(boxes.WaitForBoxes(static_cast<int>(before) + 1)) << c.name;
        ASSERT_TRUE(runner->WaitUntil([this] { return Failed(); })) << c.name << Describe(runner->Messages());
        Sequence expected = {{WM_SET_STATE, STATE_UPDATING}, {WM_SET_PROGRESS, 10}, {WM_REFRESH_UI, 0}};
        expected.insert(expected.end(), c.progress.begin(), c.progress.end());
        expected.push_back({WM_SET_STATE, STATE_FAILED});
        expected.push_back({WM_REFRESH_UI, 0});
        EXPECT_EQ(expected, runner->Messages()) << c.name << ": " << Describe(runner->Messages());

        const CaughtBox box = boxes.Boxes().at(before);
        EXPECT_EQ(ResourceText(IDS_MSG_FAILED), box.text) << c.name;
        EXPECT_EQ(ResourceText(IDS_APP_TITLE), box.caption) << c.name;
        EXPECT_EQ(static_cast<UINT>(MB_ICONEXCLAMATION), box.type & MB_ICONMASK) << c.name;
        EXPECT_EQ(static_cast<UINT>(MB_OK), box.type & MB_TYPEMASK) << c.name;
        EXPECT_EQ(runner->Hwnd(), box.owner) << c.name;
        EXPECT_NE(::GetCurrentThreadId(), box.threadId);

        // State 7 was shown and then reads as no device; the text and the
        // bar keep what the update left.
        EXPECT_EQ(STATE_NO_DEVICE, runner->State()) << c.name;
        ExpectShows(true, false, IDS_MSG_UPDATING, c.bar, c.name);

        // The task is still there while its box is open.
        EXPECT_NE(nullptr, g_pWorkerThread) << c.name;
        EXPECT_EQ(1, RunningTaskCount(UpdateThread)) << c.name;
        boxes.DismissAll();
        ASSERT_TRUE(WaitForRecordedTasks(10000));
        EXPECT_EQ(nullptr, g_pWorkerThread) << c.name;
        EXPECT_EQ(appName, AfxGetApp()->m_pszAppName) << c.name;

        runner.reset();
        printer.state.failAtWrite = -1;
    }
}

struct CloseKind {
    const char* name;
    UINT message;
    WPARAM wParam;
};

// The close box and Alt+F4 reach the dialog as SC_CLOSE, the taskbar's
// "Close window" as WM_CLOSE; all of them end as IDCANCEL.
const CloseKind kCloses[] = {
    {"WM_CLOSE", WM_CLOSE, 0},
    {"SC_CLOSE", WM_SYSCOMMAND, SC_CLOSE},
    {"IDCANCEL", WM_COMMAND, IDCANCEL},
};

TEST_F(UpdateTest, NoCloseEndsTheDialogFromThePressOn) {
    for (const auto& close : kCloses) {
        for (const bool betweenStateAndRefresh : {false, true}) {
            const std::string where =
                std::string(close.name) + (betweenStateAndRefresh ? ", between state 4 and its refresh" : ", right after the press");
            OpenReady();
            if (betweenStateAndRefresh) {
                // Held after state 4 is stored; the close is sent, so it is
                // handled before the refresh that shows the state.
                runner->HoldAt(WM_SET_PROGRESS, 10);
                runner->ClickStart();
                ASSERT_TRUE(runner->WaitHeld()) << where;
                runner->Notify(close.message, close.wParam);
                runner->ReleaseHeld();
            } else {
                // The task waits at its first open; the close was queued
                // right behind the press.
                printer.state.gateFromOpen = printer.state.opens + 1;
                printer.state.HoldOpens();
                runner->ClickStart();
                runner->Post(close.message, close.wParam);
                runner->Flush();
                EXPECT_FALSE(runner->CloseEnabled()) << where << ": Close grayed at the press";
                printer.state.ReleaseOpens();
            }
            ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << where << ": " << Describe(runner->Messages());
            EXPECT_FALSE(runner->Finished()) << where;
            EXPECT_EQ(kSuccess, runner->Messages()) << where << ": " << Describe(runner->Messages());
            EXPECT_EQ(1, printer.state.updateBegins) << where;
            printer.state.updateBegins = 0;
            runner.reset();
        }
    }
}

// A WM_QUIT (someone ending the program's thread) while the image is
// written, or while the printer may still write it to its flash after the
// transfer: the loop goes on until the printer has left the bus or the
// bound after the transfer has passed, then passes it on.
struct FlashWriteEnd {
    const char* name;
    bool printerLeaves;  // or else the bound passes
};

TEST_F(UpdateTest, AQuitIsHonouredOnlyOnceTheFlashCannotBeWrittenAnyMore) {
    const FlashWriteEnd ends[] = {{"the printer leaves the bus", true}, {"the bound passes", false}};
    for (const auto& e : ends) {
        OpenReady();
        printer.state.gateFromOpen = printer.state.opens + 1;
        printer.state.HoldOpens();
        ::ResetEvent(printer.state.openAtGate);
        runner->ClickStart();
        ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(printer.state.openAtGate, 10000)) << e.name;
        ASSERT_TRUE(::PostThreadMessageW(::GetWindowThreadProcessId(runner->Hwnd(), nullptr), WM_QUIT, 7, 0));
        ::Sleep(3 * CDialog::kHeldQuitRecheckMs);
        runner->Flush();
        EXPECT_FALSE(runner->Finished()) << e.name;
        EXPECT_NE(nullptr, ::GetPropW(runner->Hwnd(), kSingleInstanceName)) << e.name << ": the dialog went on to close";
        EXPECT_EQ(STATE_UPDATING, runner->State()) << e.name;

        // The transfer ends; the printer, still on the bus, writes its flash.
        printer.state.ReleaseOpens();
        ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << e.name << ": " << Describe(runner->Messages());
        ASSERT_TRUE(WaitForRecordedTasks(10000));
        ::Sleep(3 * CDialog::kHeldQuitRecheckMs);
        runner->Flush();
        EXPECT_FALSE(runner->Finished()) << e.name << ": ended while the printer may write its flash";
        EXPECT_TRUE(::IsWindowVisible(runner->Hwnd())) << e.name;
        EXPECT_EQ(STATE_WAIT_DISCONNECT, runner->State()) << e.name;

        if (e.printerLeaves) {
            SetPrinter(false);
            runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
        } else {
            runner->Send(WM_TIMER, CKR52xBriselUpdateDlg::kFlashSettledTimer);
        }
        ASSERT_TRUE(runner->WaitFinished(10000)) << e.name;
        EXPECT_EQ(1, printer.state.updateBegins) << e.name;
        EXPECT_EQ(-1, runner->Result()) << e.name;
        EXPECT_EQ(7, runner->QuitPassedOn()) << e.name << ": the quit reaches the loop outside the dialog's";
        EXPECT_EQ(0, RunningTaskCount()) << e.name;
        printer.state.updateBegins = 0;
        runner.reset();
    }
}

TEST_F(UpdateTest, AQuitWithNothingRunningEndsTheDialogAtOnce) {
    SetPrinter(false);
    Open();
    ASSERT_TRUE(::PostThreadMessageW(::GetWindowThreadProcessId(runner->Hwnd(), nullptr), WM_QUIT, 3, 0));
    ASSERT_TRUE(runner->WaitFinished(5000));
    EXPECT_EQ(-1, runner->Result());
    EXPECT_EQ(3, runner->QuitPassedOn());
}

TEST_F(UpdateTest, ASecondPressBeforeTheFirstRefreshIsRefused) {
    OpenReady();
    printer.state.HoldOpens();
    runner->ClickStart();
    runner->ClickStart();
    runner->Flush();
    EXPECT_EQ(1, RunningTaskCount(UpdateThread));
    EXPECT_FALSE(runner->ButtonEnabled());
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << Describe(runner->Messages());
    // A press arriving after the update has ended is refused as well.
    runner->ClickStart();
    runner->Flush();
    EXPECT_EQ(0, RunningTaskCount(UpdateThread));
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    EXPECT_EQ(kSuccess, runner->Messages()) << Describe(runner->Messages());
    EXPECT_EQ(1, printer.state.updateBegins);
}

TEST_F(UpdateTest, APressDuringACheckWaitsForItsAnswer) {
    OpenReady();
    printer.state.HoldOpens();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(1, RunningTaskCount(ConnectionCheckThread));
    runner->ClickStart();
    runner->Flush();
    EXPECT_EQ(0, RunningTaskCount(UpdateThread)) << "the check holds the printer";
    EXPECT_FALSE(runner->ButtonEnabled());
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << Describe(runner->Messages());
    Sequence expected = {{WM_CHECK_RESULT, 1}, {WM_CHECK_RESULT, CHECK_UPDATE_NEEDED}};
    expected.insert(expected.end(), kSuccess.begin(), kSuccess.end());
    EXPECT_EQ(expected, runner->Messages()) << Describe(runner->Messages());
    EXPECT_EQ(1, printer.state.mostOpenLinks) << "the printer was never opened twice at once";
    EXPECT_EQ(1, printer.state.updateBegins);
}

TEST_F(UpdateTest, APressDuringACheckIsDroppedWhenThePrinterLeaves) {
    OpenReady();
    printer.state.HoldOpens();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    runner->ClickStart();
    runner->Flush();
    SetPrinter(false);
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult(); }));
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    EXPECT_EQ(Sequence({{WM_CHECK_RESULT, CHECK_FAILED}}), runner->Messages()) << Describe(runner->Messages());
    EXPECT_EQ(STATE_NO_DEVICE, runner->State());
    EXPECT_EQ(0, printer.state.updateBegins);
}

TEST_F(UpdateTest, DeviceChangesDuringACheckRunOneMoreCheckAfterIt) {
    OpenReady();
    const int opensBefore = printer.state.opens;
    printer.state.HoldOpens();
    for (int i = 0; i < 3; ++i) runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(1, RunningTaskCount(ConnectionCheckThread)) << "checks run one at a time";
    printer.state.version = 0x2600;  // the newer answer must be the one shown
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([this] {
        return runner->Messages().size() >= 4 && LastIsFinalCheckResult() && RunningTaskCount() == 0;
    })) << Describe(runner->Messages());
    EXPECT_EQ(Sequence({{WM_CHECK_RESULT, 1}, {WM_CHECK_RESULT, CHECK_UP_TO_DATE}, {WM_CHECK_RESULT, 1},
                        {WM_CHECK_RESULT, CHECK_UP_TO_DATE}}),
              runner->Messages())
        << Describe(runner->Messages());
    EXPECT_EQ(opensBefore + 4, printer.state.opens) << "two checks of two opens each";
    EXPECT_EQ(1, printer.state.mostOpenLinks);
    EXPECT_EQ(STATE_UP_TO_DATE, runner->State());
}

// The device list changed again after the running check read the printer:
// its answer is stale, and until the owed check has answered the dialog
// shows that it checks, with the start button disabled.
TEST_F(UpdateTest, WhileACheckIsOwedTheDialogShowsThatItChecks) {
    OpenReady();
    const int opensBefore = printer.state.opens;
    printer.state.HoldCloseOfOpen(opensBefore + 2);
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(printer.state.closeAtGate, 10000));
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    // The owed check is held at its first open.
    printer.state.gateFromOpen = opensBefore + 3;
    ::ResetEvent(printer.state.openAtGate);
    printer.state.HoldOpens();
    printer.state.ReleaseCloses();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(printer.state.openAtGate, 10000));
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->Messages().size() >= 2; })) << Describe(runner->Messages());
    EXPECT_EQ(STATE_CHECKING, runner->State());
    ExpectShows(true, false, IDS_MSG_CHECKING, 0, "a check owed");
    runner->ClickStart();
    runner->Flush();
    EXPECT_EQ(0, RunningTaskCount(UpdateThread));

    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->Messages().size() >= 4 && LastIsFinalCheckResult(); }))
        << Describe(runner->Messages());
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    EXPECT_EQ(Sequence({{WM_CHECK_RESULT, 1}, {WM_CHECK_RESULT, CHECK_UPDATE_NEEDED}, {WM_CHECK_RESULT, 1},
                        {WM_CHECK_RESULT, CHECK_UPDATE_NEEDED}}),
              runner->Messages())
        << Describe(runner->Messages());
    EXPECT_EQ(STATE_UPDATE_AVAILABLE, runner->State());
    ExpectShows(true, true, IDS_MSG_READY, 0, "the owed check answered");
    EXPECT_EQ(0, printer.state.updateBegins) << "a press on the checking dialog starts nothing";
}

// A printer plugged in again while a failing transfer ran announced itself
// then; no further change will come for it.
TEST_F(UpdateTest, ADeviceChangeDuringTheUpdateIsCheckedOnceItHasEnded) {
    OpenReady();
    printer.state.failAtWrite = 3;
    printer.state.gateFromOpen = printer.state.opens + 1;
    printer.state.HoldOpens();
    ::ResetEvent(printer.state.openAtGate);
    runner->ClickStart();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(printer.state.openAtGate, 10000));
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_UPDATING; }));
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(0, RunningTaskCount(ConnectionCheckThread)) << "no check beside the update";
    printer.state.ReleaseOpens();
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult(); })) << Describe(runner->Messages());
    EXPECT_EQ(STATE_UPDATE_AVAILABLE, runner->State());
    ExpectShows(true, true, IDS_MSG_READY, 0, "the printer found again");
    boxes.DismissAll();
}

TEST_F(UpdateTest, ADeviceChangeAfterTheFailureIsStoredStartsACheck) {
    OpenReady();
    printer.state.failAtWrite = 1;
    printer.state.HoldOpens();
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_UPDATING; }));
    // The failure stored, its refresh not handled yet: the update is over
    // for the dialog, so the device-list change is that of state 7.
    runner->Post(WM_SET_STATE, STATE_FAILED);
    runner->Flush();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(1, RunningTaskCount(ConnectionCheckThread));
    EXPECT_EQ(STATE_NO_DEVICE, runner->State()) << "state 7 shown, then read as 0";
    printer.state.ReleaseOpens();
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    boxes.DismissAll();
}

HWND FocusOf(HWND dialog) {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    if (!::GetGUIThreadInfo(::GetWindowThreadProcessId(dialog, nullptr), &info)) return nullptr;
    return info.hwndFocus;
}

// An edit shows its selection only while it has the focus.
bool ShowsSelection(HWND focus) {
    wchar_t className[16] = {};
    ::GetClassNameW(focus, className, 16);
    if (::lstrcmpiW(className, L"Edit") != 0) return false;
    DWORD start = 0;
    DWORD end = 0;
    ::SendMessageW(focus, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return start != end;
}

// The dialog opens with the button disabled, and the press disables the
// button that has the focus: the focus must rest on a control that takes
// it, without any text shown selected.
TEST_F(UpdateTest, TheFocusLeavesTheButtonForAPlaceThatSelectsNoText) {
    OpenReady();
    const HWND dialog = runner->Hwnd();
    const HWND opened = FocusOf(dialog);
    ASSERT_NE(nullptr, opened) << "the dialog opened without any focus";
    EXPECT_FALSE(ShowsSelection(opened)) << "at open, focus on " << ::GetDlgCtrlID(opened);
    const HWND button = ::GetDlgItem(dialog, IDC_START_UPDATE);
    runner->Send(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
    ASSERT_EQ(button, FocusOf(dialog));
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << Describe(runner->Messages());
    const HWND focus = FocusOf(dialog);
    ASSERT_NE(nullptr, focus);
    EXPECT_TRUE(::IsWindowEnabled(focus)) << "focus on " << ::GetDlgCtrlID(focus);
    EXPECT_FALSE(ShowsSelection(focus)) << "focus on " << ::GetDlgCtrlID(focus);
}

// Another program's window, on a thread of its own that handles its messages.
class OtherProgramWindow {
public:
    OtherProgramWindow() : m_ready(::CreateEventW(nullptr, TRUE, FALSE, nullptr)) {
        m_thread = std::thread([this] { Run(); });
        ::WaitForSingleObject(m_ready, 10000);
    }
    ~OtherProgramWindow() {
        ::PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
        m_thread.join();
        ::CloseHandle(m_ready);
    }
    HWND Hwnd() const { return m_hWnd; }
    void ComeToFront() { ::PostThreadMessageW(m_threadId, kComeToFront, 0, 0); }

private:
    static constexpr UINT kComeToFront = WM_APP + 77;
    void Run() {
        m_threadId = ::GetCurrentThreadId();
        m_hWnd = ::CreateWindowExW(0, L"STATIC", L"another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 300, 300, 200,
                                   100, nullptr, nullptr, nullptr, nullptr);
        MSG msg;
        ::PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue exists from here
        ::SetEvent(m_ready);
        while (::GetMessageW(&msg, nullptr, 0, 0) > 0) {
            if (msg.hwnd == nullptr && msg.message == kComeToFront) {
                ::SetForegroundWindow(m_hWnd);
                continue;
            }
            ::DispatchMessageW(&msg);
        }
        ::DestroyWindow(m_hWnd);
    }
    HANDLE m_ready;
    HWND m_hWnd = nullptr;
    DWORD m_threadId = 0;
    std::thread m_thread;
};

// How the dialog is left while the button has the focus, and how it comes
// back once a check has disabled the button meanwhile.
struct LeaveAndComeBack {
    const char* name;
    void (*leave)(DialogRunner& runner, OtherProgramWindow& other);
    void (*comeBack)(DialogRunner& runner);
};

void BringToFront(DialogRunner& runner) {
    const HWND dialog = runner.Hwnd();
    ::SetForegroundWindow(dialog);
    runner.WaitUntil([dialog] { return ::GetForegroundWindow() == dialog; });
}

const LeaveAndComeBack kLeaveAndComeBack[] = {
    {"another program in front",
     [](DialogRunner& runner, OtherProgramWindow& other) {
         other.ComeToFront();
         runner.WaitUntil([&other] { return ::GetForegroundWindow() == other.Hwnd(); });
     },
     BringToFront},
    // The dialog saves its focus at deactivation and puts it back at
    // activation, wherever the two come from.
    {"deactivated and activated",
     [](DialogRunner& runner, OtherProgramWindow&) { runner.Send(WM_ACTIVATE, WA_INACTIVE, 0); },
     [](DialogRunner& runner) { runner.Send(WM_ACTIVATE, WA_ACTIVE, 0); }},
    // Restored, the window was active all along: no activation comes.
    {"minimized and restored",
     [](DialogRunner& runner, OtherProgramWindow&) { runner.Send(WM_SYSCOMMAND, SC_MINIMIZE, 0); },
     [](DialogRunner& runner) { runner.Send(WM_SYSCOMMAND, SC_RESTORE, 0); }},
    // What the restore brings on Windows: only the focus (Wine adds an
    // activation, which the row above meets).
    {"focus saved, then given back alone",
     [](DialogRunner& runner, OtherProgramWindow&) { runner.Send(WM_ACTIVATE, WA_INACTIVE, 0); },
     [](DialogRunner& runner) { runner.Send(WM_SETFOCUS, 0, 0); }},
};

// The button has the focus when the dialog is left, and a check disables it
// meanwhile: back, the dialog must not put the focus back where it was.
TEST_F(UpdateTest, TheFocusNeverReturnsToTheButtonDisabledWhileAway) {
    for (const auto& way : kLeaveAndComeBack) {
        OpenReady();
        const HWND dialog = runner->Hwnd();
        const HWND button = ::GetDlgItem(dialog, IDC_START_UPDATE);
        BringToFront(*runner);
        ASSERT_EQ(dialog, ::GetForegroundWindow()) << way.name;
        runner->Send(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(button), TRUE);
        ASSERT_EQ(button, FocusOf(dialog)) << way.name;

        OtherProgramWindow other;
        way.leave(*runner, other);
        SetPrinter(true, MODEL_A, 0x2600);
        runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
        ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult() && runner->State() == STATE_UP_TO_DATE; }))
            << way.name;
        ASSERT_FALSE(runner->ButtonEnabled()) << way.name;

        way.comeBack(*runner);
        runner->Flush();
        const HWND focus = FocusOf(dialog);
        ASSERT_NE(nullptr, focus) << way.name << ": no focus at all";
        EXPECT_NE(button, focus) << way.name;
        EXPECT_TRUE(::IsChild(dialog, focus)) << way.name << ": focus on the dialog itself, or elsewhere";
        EXPECT_TRUE(::IsWindowEnabled(focus)) << way.name << ": focus on " << ::GetDlgCtrlID(focus);
        EXPECT_FALSE(ShowsSelection(focus)) << way.name << ": focus on " << ::GetDlgCtrlID(focus);
        runner.reset();
    }
}

// A printer that restarts at once leaves the bus while the dialog still
// shows the update: the device-list change it causes is handled before the
// update's outcome (held here at the first 60 until the task has ended).
TEST_F(UpdateTest, APrinterGoneBeforeTheWaitIsShownCompletesWithoutAnotherChange) {
    OpenReady();
    ASSERT_NO_FATAL_FAILURE(UpdateWhileThePrinterLeavesAt(WM_SET_PROGRESS, 60));
    EXPECT_EQ(STATE_COMPLETED, runner->State()) << "no further device-list change will ever come";
    ExpectShows(true, false, IDS_MSG_COMPLETED, 100, "completed");
    EXPECT_EQ(0, RunningTaskCount());
}

// The printer leaves between the stored outcome and the refresh that shows
// it: the dialog completes at once, and afterwards it is free again: the next
// change checks the printer and its answer is shown.
TEST_F(UpdateTest, CompletedBeforeTheWaitWasShownLeavesTheDialogFree) {
    OpenReady();
    ASSERT_NO_FATAL_FAILURE(UpdateWhileThePrinterLeavesAt(WM_SET_STATE, STATE_WAIT_DISCONNECT));
    EXPECT_EQ(STATE_COMPLETED, runner->State());
    ExpectShows(true, false, IDS_MSG_COMPLETED, 100, "completed");

    SetPrinter(true, MODEL_A, 0x2600);
    runner->ClearMessages();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult(); })) << Describe(runner->Messages());
    EXPECT_EQ(STATE_UP_TO_DATE, runner->State());
    ExpectShows(true, false, IDS_MSG_UP_TO_DATE, 0, "the printer back with the new firmware");
}

// Transfers wait without limit, so a check on a printer that stopped
// answering outlives the 30 s that closing waits: the process must then end
// before anything the task still uses is destroyed.
TEST_F(UpdateTest, ClosingEndsTheProcessWhenATaskOutlivesTheWait) {
    OpenReady();
    const int endsBefore = ProcessEnds().count;
    printer.state.HoldOpens();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(1, RunningTaskCount(ConnectionCheckThread));
    runner->Post(WM_CLOSE);
    ASSERT_TRUE(runner->WaitFinished(60000));
    EXPECT_EQ(endsBefore + 1, ProcessEnds().count);
    EXPECT_EQ(0u, ProcessEnds().lastExitCode.load());
    EXPECT_EQ(1, RunningTaskCount(ConnectionCheckThread)) << "the check was still running";
}

// Closing while the failure box is up would hide the dialog that owns the
// box; the box has no taskbar button, and behind other windows it would
// leave an invisible process holding the single-instance mutex. The dialog
// stays with its box, and the close follows the box's dismissal; it then
// waits for the check that started meanwhile.
TEST_F(UpdateTest, ACloseWhileTheFailureBoxIsUpFollowsItsDismissal) {
    OpenReady();
    const int endsBefore = ProcessEnds().count;
    printer.state.failAtWrite = 2;
    runner->ClickStart();
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    ASSERT_TRUE(runner->WaitUntil([this] { return Failed(); }));
    printer.state.HoldOpens();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(1, RunningTaskCount(ConnectionCheckThread));
    ASSERT_EQ(1, RunningTaskCount(UpdateThread));
    for (const auto& close : kCloses) runner->Post(close.message, close.wParam);
    ::Sleep(3 * CKR52xBriselUpdateDlg::kOwedCloseRecheckMs);
    runner->Flush();
    EXPECT_FALSE(runner->Finished());
    EXPECT_NE(nullptr, ::GetPropW(runner->Hwnd(), kSingleInstanceName)) << "closing began under the box";
    EXPECT_TRUE(::IsWindowVisible(runner->Hwnd())) << "the box's owner was hidden";
    EXPECT_EQ(1, boxes.OpenBoxes());

    boxes.DismissAll();
    for (int i = 0; i < 1000 && ::GetPropW(runner->Hwnd(), kSingleInstanceName) != nullptr; ++i) ::Sleep(10);
    EXPECT_EQ(nullptr, ::GetPropW(runner->Hwnd(), kSingleInstanceName)) << "the close did not follow the box";
    EXPECT_FALSE(runner->WaitFinished(300)) << "closed while a check was running";
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitFinished(10000));
    EXPECT_EQ(IDCANCEL, runner->Result());
    EXPECT_EQ(0, RunningTaskCount());
    EXPECT_EQ(nullptr, g_pWorkerThread);
    EXPECT_EQ(endsBefore, ProcessEnds().count) << "every task ended in time: the program ends as usual";
}

TEST_F(UpdateTest, ADeviceChangeWhileClosingStartsNoNewTask) {
    OpenReady();
    const int opensBefore = printer.state.opens;
    printer.state.HoldOpens();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(1, RunningTaskCount(ConnectionCheckThread));
    runner->Post(WM_CLOSE);
    for (int i = 0; i < 1000 && ::GetPropW(runner->Hwnd(), kSingleInstanceName) != nullptr; ++i) ::Sleep(10);
    ASSERT_FALSE(runner->Finished());
    // Broadcasts are sent, and sent messages are handled during the wait.
    DWORD_PTR ignored = 0;
    EXPECT_NE(0, ::SendMessageTimeoutW(runner->Hwnd(), WM_DEVICECHANGE, DBT_DEVNODES_CHANGED, 0, SMTO_BLOCK, 5000,
                                       &ignored))
        << "the closing dialog handles no sent message";
    EXPECT_EQ(1, RunningTaskCount(ConnectionCheckThread));
    runner->ClickStart();
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitFinished(10000));
    EXPECT_EQ(0, RunningTaskCount());
    EXPECT_EQ(opensBefore + 2, printer.state.opens) << "one check, and nothing after it";
    EXPECT_EQ(0, printer.state.updateBegins);
}

// Windows announces an unplug with a burst of device-list changes, one per
// device node that goes. The first completes the update; the checks the
// others bring find no printer, and the completion with its one instruction
// stands. A printer that comes back is checked and shows its state.
TEST_F(UpdateTest, TheCompletionStandsThroughTheBurstOfChangesOfTheUnplug) {
    OpenReady();
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitUntil([this] { return Succeeded(); })) << Describe(runner->Messages());
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    SetPrinter(false);
    runner->ClearMessages();
    for (int i = 0; i < 6; ++i) runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult() && RunningTaskCount() == 0; }))
        << Describe(runner->Messages());
    const auto messages = runner->Messages();
    EXPECT_TRUE(std::all_of(messages.begin(), messages.end(),
                            [](const PostedMessage& m) { return m == PostedMessage{WM_CHECK_RESULT, CHECK_FAILED}; }))
        << "checks that found no printer: " << Describe(messages);
    EXPECT_EQ(STATE_COMPLETED, runner->State());
    ExpectShows(true, false, IDS_MSG_COMPLETED, 100, "after the burst");

    SetPrinter(true, MODEL_A, 0x2600);
    runner->ClearMessages();
    for (int i = 0; i < 3; ++i) runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult() && RunningTaskCount() == 0; }))
        << Describe(runner->Messages());
    EXPECT_EQ(STATE_UP_TO_DATE, runner->State());
    ExpectShows(true, false, IDS_MSG_UP_TO_DATE, 0, "the printer back with its new firmware");
}

}  // namespace
