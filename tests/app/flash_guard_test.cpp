// While the printer's flash is written the PC must neither sleep nor shut
// down or sign out: from state 4 until the dialog leaves state 5, and in no
// other state. The system calls are recorded instead of made.
#include "framework/platform_headers.h"

#include <dbt.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/flash_guard.h"
#include "app/instance_name.h"
#include "app/update_messages.h"
#include "tests/app/dialog_fixture.h"
#include "tests/app/process_end_recorder.h"

namespace {

struct GuardCall {
    std::string name;  // "awake", "reason", "no reason"
    DWORD thread;
    HWND hWnd;
    EXECUTION_STATE flags;
    std::wstring reason;
};

std::mutex g_lock;
std::vector<GuardCall> g_calls;
BOOL g_reasonAccepted = TRUE;

void Record(GuardCall call) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_calls.push_back(std::move(call));
}

EXECUTION_STATE WINAPI RecordExecutionState(EXECUTION_STATE flags) {
    Record({"awake", ::GetCurrentThreadId(), nullptr, flags, L""});
    return ES_CONTINUOUS;
}

BOOL WINAPI RecordReasonCreate(HWND hWnd, LPCWSTR reason) {
    Record({"reason", ::GetCurrentThreadId(), hWnd, 0, reason != nullptr ? reason : L"(null)"});
    return g_reasonAccepted;
}

BOOL WINAPI RecordReasonDestroy(HWND hWnd) {
    Record({"no reason", ::GetCurrentThreadId(), hWnd, 0, L""});
    return TRUE;
}

std::vector<GuardCall> Calls() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_calls;
}

std::string Names(const std::vector<GuardCall>& calls) {
    std::string text;
    for (const auto& call : calls) text += call.name + (call.name == "awake" ? "(" + std::to_string(call.flags) + ")" : "") + "; ";
    return text;
}

class FlashGuardTest : public DialogTest {
protected:
    void SetUp() override {
        FlashGuardApi recorder;
        recorder.setThreadExecutionState = RecordExecutionState;
        recorder.shutdownBlockReasonCreate = RecordReasonCreate;
        recorder.shutdownBlockReasonDestroy = RecordReasonDestroy;
        m_previous = SetFlashGuardApi(recorder);
        std::lock_guard<std::mutex> hold(g_lock);
        g_calls.clear();
        g_reasonAccepted = TRUE;
    }
    void TearDown() override {
        DialogTest::TearDown();
        SetFlashGuardApi(m_previous);
    }

    // Windows asks every top-level window before a shutdown (lParam 0) and
    // before a sign-out; both must get the same answer. Another program
    // refuses here, so Windows then tells every window the session goes on.
    void ExpectEndSessionAllowed(bool allowed, const char* where) {
        for (LPARAM kind : {LPARAM(0), LPARAM(ENDSESSION_LOGOFF)}) {
            EXPECT_EQ(allowed, runner->Send(WM_QUERYENDSESSION, 0, kind) != 0) << where << ", lParam " << kind;
            runner->Send(WM_ENDSESSION, FALSE, kind);
        }
    }

    void ExpectHeldBy(const std::vector<GuardCall>& calls) {
        ASSERT_EQ(2u, calls.size()) << Names(calls);
        EXPECT_EQ("awake", calls[0].name);
        EXPECT_EQ(static_cast<EXECUTION_STATE>(ES_CONTINUOUS | ES_SYSTEM_REQUIRED), calls[0].flags);
        EXPECT_EQ("reason", calls[1].name);
        EXPECT_EQ(runner->Hwnd(), calls[1].hWnd);
        EXPECT_EQ(ResourceText(IDS_FLASH_GUARD_REASON), calls[1].reason);
        EXPECT_FALSE(calls[1].reason.empty());
        // The execution state belongs to a thread, the reason to a window:
        // both are the dialog's, never a task's.
        const DWORD dialogThread = ::GetWindowThreadProcessId(runner->Hwnd(), nullptr);
        for (const auto& call : calls) EXPECT_EQ(dialogThread, call.thread) << call.name;
    }

    void ExpectReleasedBy(const std::vector<GuardCall>& calls) {
        ASSERT_EQ(2u, calls.size()) << Names(calls);
        EXPECT_EQ("no reason", calls[0].name);
        EXPECT_EQ(runner->Hwnd(), calls[0].hWnd);
        EXPECT_EQ("awake", calls[1].name);
        EXPECT_EQ(static_cast<EXECUTION_STATE>(ES_CONTINUOUS), calls[1].flags);
    }

private:
    FlashGuardApi m_previous;
};

TEST_F(FlashGuardTest, HeldFromTheUpdateUntilThePrinterHasLeft) {
    SetPrinter(true, MODEL_A, 0x1000);
    Open();
    ExpectEndSessionAllowed(true, "update available");
    printer.state.gateFromOpen = printer.state.opens + 1;
    printer.state.HoldOpens();
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_UPDATING; }));
    ExpectHeldBy(Calls());
    ExpectEndSessionAllowed(false, "updating");

    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_WAIT_DISCONNECT; }));
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    runner->Flush();
    EXPECT_EQ(2u, Calls().size()) << "held once, not again: " << Names(Calls());
    ExpectEndSessionAllowed(false, "waiting for the printer to leave");

    SetPrinter(false);
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(STATE_COMPLETED, runner->State());
    const auto calls = Calls();
    ExpectReleasedBy(std::vector<GuardCall>(calls.begin() + 2, calls.end()));
    ExpectEndSessionAllowed(true, "completed");
}

// Held, and the Close command grayed, by the press itself: the task's first
// message has not been handled yet.
TEST_F(FlashGuardTest, HeldFromThePressBeforeTheTasksFirstMessage) {
    SetPrinter(true, MODEL_A, 0x1000);
    Open();
    runner->HoldAt(WM_SET_STATE, STATE_UPDATING);
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitHeld());
    ExpectHeldBy(Calls());
    EXPECT_FALSE(runner->CloseEnabled());
    EXPECT_FALSE(runner->ButtonEnabled());
    runner->ReleaseHeld();
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_WAIT_DISCONNECT; }));
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    runner->Flush();
    EXPECT_EQ(2u, Calls().size()) << "held once: " << Names(Calls());
}

// Whatever ends the modal loop under the transfer (here the dialog's own
// EndDialog), closing waits for the update task with the guard held and
// never ends the process under it.
TEST_F(FlashGuardTest, ClosingUnderTheTransferWaitsForItWithTheGuardHeld) {
    SetPrinter(true, MODEL_A, 0x1000);
    Open();
    const int endsBefore = ProcessEnds().count;
    printer.state.gateFromOpen = printer.state.opens + 1;
    printer.state.HoldOpens();
    ::ResetEvent(printer.state.openAtGate);
    runner->ClickStart();
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(printer.state.openAtGate, 10000));
    runner->Dialog().EndDialog(IDCANCEL);
    for (int i = 0; i < 1000 && ::GetPropW(runner->Hwnd(), kSingleInstanceName) != nullptr; ++i) ::Sleep(10);
    ASSERT_EQ(nullptr, ::GetPropW(runner->Hwnd(), kSingleInstanceName)) << "closing has begun";
    EXPECT_FALSE(runner->WaitFinished(500));
    EXPECT_EQ(2u, Calls().size()) << "released under the transfer: " << Names(Calls());
    ExpectEndSessionAllowed(false, "closing under the transfer");

    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitFinished(10000));
    EXPECT_EQ(1, printer.state.updateBegins);
    EXPECT_EQ(endsBefore, ProcessEnds().count);
    const auto calls = Calls();
    ASSERT_EQ(4u, calls.size()) << Names(calls);
    ExpectReleasedBy(std::vector<GuardCall>(calls.begin() + 2, calls.end()));
}

// A printer that stays on the bus (a second one attached, or one that came
// back before the change was handled) keeps the dialog waiting, but holds
// the PC only for a bounded time after the transfer.
TEST_F(FlashGuardTest, ReleasedABoundedTimeAfterTheTransferWhileThePrinterStays) {
    SetPrinter(true, MODEL_A, 0x1000);
    Open();
    runner->ClickStart();
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_WAIT_DISCONNECT; }));
    ASSERT_TRUE(WaitForRecordedTasks(10000));
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    ASSERT_EQ(2u, Calls().size()) << Names(Calls());
    ExpectEndSessionAllowed(false, "the flash just written");

    // The bound is not waited for: the dialog's timer is fired.
    runner->Send(WM_TIMER, CKR52xBriselUpdateDlg::kFlashSettledTimer);
    auto calls = Calls();
    ASSERT_EQ(4u, calls.size()) << Names(calls);
    ExpectReleasedBy(std::vector<GuardCall>(calls.begin() + 2, calls.end()));
    ExpectEndSessionAllowed(true, "the bound passed");
    EXPECT_EQ(STATE_WAIT_DISCONNECT, runner->State());
    // Still waiting, but the dialog can be closed again.
    ExpectShows(true, false, IDS_MSG_UPDATING, 60, "still waiting for the printer to leave");
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(4u, Calls().size()) << "not held again: " << Names(Calls());

    SetPrinter(false);
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(STATE_COMPLETED, runner->State());
    ExpectShows(true, false, IDS_MSG_COMPLETED, 100, "completed");
    EXPECT_EQ(4u, Calls().size()) << Names(Calls());
}

// The bound is timed from the transfer's successful outcome, however long
// the transfer takes.
TEST_F(FlashGuardTest, TheBoundRunsFromTheSuccessfulOutcome) {
    SetPrinter(true, MODEL_A, 0x1000);
    Open();
    runner->Dialog().SetFlashSettleTime(100);
    printer.state.gateFromOpen = printer.state.opens + 1;
    printer.state.HoldOpens();
    runner->ClickStart();
    ::Sleep(500);
    runner->Flush();
    EXPECT_EQ(2u, Calls().size()) << "the transfer still runs: " << Names(Calls());
    printer.state.ReleaseOpens();
    ASSERT_TRUE(runner->WaitUntil([] { return Calls().size() >= 4; }, 5000)) << Names(Calls());
    EXPECT_EQ(STATE_WAIT_DISCONNECT, runner->State());
    EXPECT_TRUE(runner->CloseEnabled()) << "the bound has passed";
}

TEST_F(FlashGuardTest, ReleasedWhenTheUpdateFails) {
    SetPrinter(true, MODEL_A, 0x1000);
    Open();
    printer.state.failAtWrite = 3;
    runner->ClickStart();
    ASSERT_TRUE(boxes.WaitForBoxes(1));
    ASSERT_TRUE(runner->WaitUntil([this] { return Calls().size() >= 4; })) << Names(Calls());
    const auto calls = Calls();
    ExpectHeldBy(std::vector<GuardCall>(calls.begin(), calls.begin() + 2));
    ExpectReleasedBy(std::vector<GuardCall>(calls.begin() + 2, calls.end()));
    ExpectEndSessionAllowed(true, "failed, with the box up");
    boxes.DismissAll();
}

// Once the dialog has told Windows the session may end, Windows may end it
// at any moment (later still while another program holds the shutdown
// screen): no transfer may start under it, not even one a press made
// during a check was waiting for, until Windows says the session goes on.
struct StartAfterTheAnswer {
    const char* name;
    bool pressDuringACheck;
};

TEST_F(FlashGuardTest, NoUpdateStartsOnceWindowsWasToldTheSessionMayEnd) {
    const StartAfterTheAnswer cases[] = {{"a press", false}, {"a press waiting for a check", true}};
    for (const auto& c : cases) {
        SetPrinter(true, MODEL_A, 0x1000);
        Open();
        if (c.pressDuringACheck) {
            printer.state.HoldOpens();
            runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
            runner->ClickStart();
            runner->Flush();
        }
        EXPECT_NE(0, runner->Send(WM_QUERYENDSESSION, 0, 0)) << c.name;
        if (!c.pressDuringACheck) runner->ClickStart();
        printer.state.ReleaseOpens();
        ASSERT_TRUE(WaitForRecordedTasks(10000));
        runner->Flush();
        EXPECT_EQ(0, printer.state.updateBegins) << c.name;
        EXPECT_NE(STATE_UPDATING, runner->State()) << c.name;
        EXPECT_TRUE(Calls().empty()) << c.name << ": " << Names(Calls());

        // Another program refused: the session goes on, and so does the dialog.
        runner->Send(WM_ENDSESSION, FALSE, 0);
        ASSERT_EQ(STATE_UPDATE_AVAILABLE, runner->State()) << c.name;
        runner->ClickStart();
        ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_WAIT_DISCONNECT; })) << c.name;
        EXPECT_EQ(1, printer.state.updateBegins) << c.name;
        ASSERT_TRUE(WaitForRecordedTasks(10000));
        printer.state.updateBegins = 0;
        runner.reset();
        std::lock_guard<std::mutex> hold(g_lock);
        g_calls.clear();
    }
}

TEST_F(FlashGuardTest, NeverHeldInAnyOtherState) {
    SetPrinter(false);
    Open();
    for (UpdateState state : {STATE_NO_DEVICE, STATE_CHECKING, STATE_UPDATE_AVAILABLE, STATE_UP_TO_DATE,
                              STATE_COMPLETED, STATE_FAILED}) {
        runner->ShowState(state);
        ExpectEndSessionAllowed(true, ("state " + std::to_string(state)).c_str());
    }
    EXPECT_TRUE(Calls().empty()) << Names(Calls());
}

TEST_F(FlashGuardTest, AReasonWindowsRefusedIsNotDestroyedAndTheAnswerStillHolds) {
    g_reasonAccepted = FALSE;
    SetPrinter(true, MODEL_A, 0x2600);
    Open();
    runner->ShowState(STATE_UPDATING);
    ExpectEndSessionAllowed(false, "updating, no reason set");
    runner->ShowState(STATE_NO_DEVICE);
    const auto calls = Calls();
    ASSERT_EQ(3u, calls.size()) << Names(calls);
    EXPECT_EQ("awake", calls[2].name);
    EXPECT_EQ(static_cast<EXECUTION_STATE>(ES_CONTINUOUS), calls[2].flags);
    ExpectEndSessionAllowed(true, "no device");
}

}  // namespace
