// What the dialog shows in each state and how it reacts to its messages,
// device-list changes and the keys and commands that might close it.
#include "framework/platform_headers.h"

#include <dbt.h>

#include <string>

#include "app/instance_name.h"
#include "app/update_messages.h"
#include "tests/app/dialog_fixture.h"

namespace {

// With no printer, the only message posted is the failed check result, and the printer is opened
// exactly once. The single-instance property is set to the handle value 1 while the dialog is
// open; the close tests read its removal as the start of closing. No worker thread remains once
// the check has answered.
TEST_F(DialogTest, OpensWithoutPrinterShowingNoDevice) {
    SetPrinter(false);
    Open();
    EXPECT_EQ(std::vector<PostedMessage>({{WM_CHECK_RESULT, CHECK_FAILED}}), runner->Messages())
        << Describe(runner->Messages());
    EXPECT_EQ(1, printer.state.opens) << "one check, one open";
    EXPECT_EQ(STATE_NO_DEVICE, runner->State());
    ExpectShows(true, false, IDS_MSG_NO_DEVICE, 0, "no printer");
    EXPECT_EQ(ResourceText(IDS_DESCRIPTION), runner->ControlText(IDC_DESCRIPTION));
    EXPECT_EQ(L"Version 2.00", runner->ControlText(IDC_VERSION_TEXT));
    EXPECT_EQ(reinterpret_cast<HANDLE>(1), ::GetPropW(runner->Hwnd(), kSingleInstanceName));
    EXPECT_EQ(nullptr, g_pWorkerThread);
}

// One opening scenario: the model and firmware version the printer reports, the code expected
// after the first WM_CHECK_RESULT of 1, and the state, button and text that code must show.
struct PresentCase {
    const char* name;
    std::uint16_t model;
    std::uint16_t version;
    int result;
    UpdateState state;
    bool button;
    UINT text;
};

// Model A at 0x2400 needs an update but at 0x2510 does not. An unrecognised model reads as up to
// date, so it is never offered an update.
TEST_F(DialogTest, OpensWithPrinterShowingWhatItsFirmwareNeeds) {
    const PresentCase cases[] = {
        {"A old", MODEL_A, 0x2400, CHECK_UPDATE_NEEDED, STATE_UPDATE_AVAILABLE, true, IDS_MSG_READY},
        {"A current", MODEL_A, 0x2510, CHECK_UP_TO_DATE, STATE_UP_TO_DATE, false, IDS_MSG_UP_TO_DATE},
        {"B old", MODEL_B, 0x1000, CHECK_UPDATE_NEEDED, STATE_UPDATE_AVAILABLE, true, IDS_MSG_READY},
        {"unknown model", 0x0999, 0x0001, CHECK_UP_TO_DATE, STATE_UP_TO_DATE, false, IDS_MSG_UP_TO_DATE},
    };
    for (const auto& c : cases) {
        SetPrinter(true, c.model, c.version);
        Open();
        EXPECT_EQ(std::vector<PostedMessage>({{WM_CHECK_RESULT, 1}, {WM_CHECK_RESULT, static_cast<WPARAM>(c.result)}}),
                  runner->Messages())
            << c.name << ": " << Describe(runner->Messages());
        EXPECT_EQ(c.state, runner->State()) << c.name;
        ExpectShows(true, c.button, c.text, 0, c.name);
        // Resetting the runner ends this dialog, so the next case's Open starts from a fresh
        // window.
        runner.reset();
    }
}

// One row per state. It gives whether Close and the start button are enabled, the text and bar
// position shown, and the state read back afterwards.
struct StateRow {
    UpdateState state;
    bool close;
    bool button;
    UINT text;  // IDS_MSG_NO_DEVICE where the row leaves the text as it was
    int bar;    // 37 where the row leaves the bar as it was
    UpdateState after;
};

// Failed is the only row whose state reads back differently: it is shown and then stored as no
// device, keeping the old text and bar. Completed forces the bar to 100. No device, checking and
// update-available reset it to 0. The remaining states leave it at 37.
TEST_F(DialogTest, EachStateShowsItsRowAtTheNextRefresh) {
    const StateRow rows[] = {
        {STATE_NO_DEVICE, true, false, IDS_MSG_NO_DEVICE, 0, STATE_NO_DEVICE},
        {STATE_CHECKING, true, false, IDS_MSG_CHECKING, 0, STATE_CHECKING},
        {STATE_UPDATE_AVAILABLE, true, true, IDS_MSG_READY, 0, STATE_UPDATE_AVAILABLE},
        {STATE_UP_TO_DATE, true, false, IDS_MSG_UP_TO_DATE, 37, STATE_UP_TO_DATE},
        {STATE_UPDATING, false, false, IDS_MSG_UPDATING, 37, STATE_UPDATING},
        {STATE_WAIT_DISCONNECT, false, false, IDS_MSG_NO_DEVICE, 37, STATE_WAIT_DISCONNECT},
        {STATE_COMPLETED, true, false, IDS_MSG_COMPLETED, 100, STATE_COMPLETED},
        {STATE_FAILED, true, false, IDS_MSG_NO_DEVICE, 37, STATE_NO_DEVICE},
    };
    SetPrinter(false);
    Open();
    for (const auto& row : rows) {
        const std::string where = "state " + std::to_string(row.state);
        // Showing state 5 looks for the printer at once; here it is still there.
        SetPrinter(row.state == STATE_WAIT_DISCONNECT);
        // Each row starts from no device, so its text and button are compared against the same
        // starting point.
        runner->ShowState(STATE_NO_DEVICE);
        // The bar is set to 37 after that reset. A row expecting 37 therefore proves its state
        // leaves the bar alone.
        runner->Post(WM_SET_PROGRESS, 37);
        runner->ShowState(row.state);
        ExpectShows(row.close, row.button, row.text, row.bar, where.c_str());
        EXPECT_EQ(row.after, runner->State()) << where;
    }
}

// WM_SET_STATE only stores the state, so the controls still show no device. The later
// WM_REFRESH_UI disables Close and shows the updating text, while the bar stays at 0.
TEST_F(DialogTest, SetStateAloneChangesNothingVisible) {
    SetPrinter(false);
    Open();
    runner->Post(WM_SET_STATE, STATE_UPDATING);
    EXPECT_EQ(STATE_UPDATING, runner->State());
    ExpectShows(true, false, IDS_MSG_NO_DEVICE, 0, "stored only");
    runner->Post(WM_REFRESH_UI);
    ExpectShows(false, false, IDS_MSG_UPDATING, 0, "after the refresh");
}

// State 8 is stored and read back, but the controls keep their no-device look.
TEST_F(DialogTest, AStateAboveSevenIsNeitherShownNorActedOn) {
    SetPrinter(false);
    Open();
    runner->ShowState(8);
    EXPECT_EQ(8, runner->State());
    ExpectShows(true, false, IDS_MSG_NO_DEVICE, 0, "state 8");
    // With opens held, any check started by the change would still be running when counted, so a
    // count of 0 proves none began.
    printer.state.HoldOpens();
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(0, RunningTaskCount());
}

// A WM_CHECK_RESULT code with the state, text and button it must produce.
struct ResultCase {
    WPARAM code;
    UpdateState state;
    UINT text;
    bool button;
};

// Each case first posts 3 (up to date), so every code starts from the same state. Codes 4, 0 and
// 99 all end as no device with the button disabled.
TEST_F(DialogTest, CheckResultsMapToStatesAndUnknownOnesToNoDevice) {
    const ResultCase cases[] = {
        {1, STATE_CHECKING, IDS_MSG_CHECKING, false},     {2, STATE_UPDATE_AVAILABLE, IDS_MSG_READY, true},
        {3, STATE_UP_TO_DATE, IDS_MSG_UP_TO_DATE, false}, {4, STATE_NO_DEVICE, IDS_MSG_NO_DEVICE, false},
        {0, STATE_NO_DEVICE, IDS_MSG_NO_DEVICE, false},   {99, STATE_NO_DEVICE, IDS_MSG_NO_DEVICE, false},
    };
    SetPrinter(false);
    Open();
    for (const auto& c : cases) {
        runner->Post(WM_CHECK_RESULT, 3);
        runner->Post(WM_CHECK_RESULT, c.code);
        EXPECT_EQ(c.state, runner->State()) << "code " << c.code;
        ExpectShows(true, c.button, c.text, 0, ("code " + std::to_string(c.code)).c_str());
    }
}

// While updating or waiting for the disconnect, codes 1 to 4 each leave the state unchanged and
// Close disabled. A late check answer therefore cannot make the dialog closable during an update.
TEST_F(DialogTest, ACheckResultNeverReplacesTheUpdatesStates) {
    SetPrinter(false);
    Open();
    SetPrinter(true);  // so that state 5 stays when shown
    for (UpdateState busy : {STATE_UPDATING, STATE_WAIT_DISCONNECT}) {
        runner->ShowState(busy);
        for (WPARAM code : {WPARAM(1), WPARAM(2), WPARAM(3), WPARAM(4)}) {
            runner->Post(WM_CHECK_RESULT, code);
            EXPECT_EQ(busy, runner->State()) << int(busy) << " code " << code;
            EXPECT_FALSE(runner->CloseEnabled()) << int(busy) << " code " << code;
        }
    }
}

// Negative values arrive as large unsigned WPARAMs, yet must read as 0. Anything above 100 reads
// as 100, so 150 and 101 both show 100. None of this touches the state.
TEST_F(DialogTest, ProgressIsClampedToTheBarsRange) {
    const std::pair<int, int> cases[] = {{-5, 0}, {150, 100}, {60, 60}, {0, 0}, {100, 100}, {101, 100}, {-1, 0}};
    SetPrinter(false);
    Open();
    for (const auto& c : cases) {
        runner->Post(WM_SET_PROGRESS, static_cast<WPARAM>(static_cast<INT_PTR>(c.first)));
        // Flushing makes the dialog handle the posted progress before the bar is read.
        runner->Flush();
        EXPECT_EQ(c.second, runner->BarPosition()) << c.first;
        EXPECT_EQ(STATE_NO_DEVICE, runner->State());
    }
}

// Here no task runs whatever the state says; a change in state 1 starts
// the check it owes at once. A check that finds no printer shows that,
// except after the completion, whose instruction stands.
struct ChangeCase {
    UpdateState first;
    bool startsCheck;
    UpdateState after;
};

// Updating is the only case where a device-list change starts no check and posts nothing. Every
// other case starts exactly one check, which answers with the failed result. Completed survives
// that answer, while the other states read as no device.
TEST_F(DialogTest, DeviceListChangeStartsACheckOnlyWhereNoTaskRuns) {
    const ChangeCase cases[] = {
        {STATE_NO_DEVICE, true, STATE_NO_DEVICE},         {STATE_CHECKING, true, STATE_NO_DEVICE},
        {STATE_UPDATE_AVAILABLE, true, STATE_NO_DEVICE},  {STATE_UP_TO_DATE, true, STATE_NO_DEVICE},
        {STATE_UPDATING, false, STATE_UPDATING},          {STATE_COMPLETED, true, STATE_COMPLETED},
        {STATE_FAILED, true, STATE_NO_DEVICE},
    };
    SetPrinter(false);
    Open();
    for (const auto& c : cases) {
        const std::string where = "state " + std::to_string(c.first);
        runner->ShowState(STATE_NO_DEVICE);
        // Stored, not shown: state 7 must still be 7 when the change comes.
        runner->Post(WM_SET_STATE, c.first);
        runner->Flush();
        // Cleared so that only messages caused by the device-list change are compared.
        runner->ClearMessages();
        printer.state.HoldOpens();
        runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
        EXPECT_EQ(c.startsCheck ? 1 : 0, RunningTaskCount(ConnectionCheckThread)) << where;
        if (c.startsCheck) {
            EXPECT_NE(nullptr, g_pWorkerThread) << where;
        }
        printer.state.ReleaseOpens();
        // Waiting for every recorded task keeps one case's check from leaking into the next.
        ASSERT_TRUE(WaitForRecordedTasks(10000));
        if (c.startsCheck) {
            // The answer must be handled by the dialog, not just posted, before the state is read.
            ASSERT_TRUE(runner->WaitUntil([this] { return LastIsFinalCheckResult(); })) << where;
            EXPECT_EQ(std::vector<PostedMessage>({{WM_CHECK_RESULT, CHECK_FAILED}}), runner->Messages()) << where;
        } else {
            EXPECT_TRUE(runner->Messages().empty()) << where;
        }
        EXPECT_EQ(c.after, runner->State()) << where;
        EXPECT_EQ(nullptr, g_pWorkerThread) << where;
    }
}

// The printer is unplugged after the running check has read it: the answer
// it gives is of a printer no longer there, and one more check must follow.
TEST_F(DialogTest, DeviceListChangeWhileCheckingOwesOneMoreCheck) {
    // Model A at 0x2400 needs an update, so the stale answer of the held check is
    // CHECK_UPDATE_NEEDED.
    SetPrinter(true, MODEL_A, 0x2400);
    Open();
    runner->ClearMessages();
    const int opensBefore = printer.state.opens;
    // The next check reads the printer at its second open and is held
    // before it closes it: its answer is read, not yet posted.
    printer.state.HoldCloseOfOpen(opensBefore + 2);
    runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    // The gate signals once the check has reached that close, so the printer has already been
    // read.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(printer.state.closeAtGate, 10000));
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->State() == STATE_CHECKING; }));

    SetPrinter(false);
    // The two changes that arrive while the check is held start nothing beside it. Together they
    // owe one further check, not two. The open count bears this out: two opens for the held check
    // plus one for the owed check that finds no printer.
    for (int i = 0; i < 2; ++i) runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
    EXPECT_EQ(1, RunningTaskCount(ConnectionCheckThread)) << "checks run one at a time";
    printer.state.ReleaseCloses();
    ASSERT_TRUE(runner->WaitUntil([this] {
        return runner->Messages().size() >= 3 && LastIsFinalCheckResult() && RunningTaskCount() == 0;
    })) << Describe(runner->Messages());
    // Flushed so the last posted result has been handled before the state and controls are read.
    runner->Flush();

    EXPECT_EQ(std::vector<PostedMessage>(
                  {{WM_CHECK_RESULT, 1}, {WM_CHECK_RESULT, CHECK_UPDATE_NEEDED}, {WM_CHECK_RESULT, CHECK_FAILED}}),
              runner->Messages())
        << Describe(runner->Messages());
    EXPECT_EQ(opensBefore + 3, printer.state.opens) << "the owed check: one open, no printer";
    EXPECT_EQ(STATE_NO_DEVICE, runner->State());
    ExpectShows(true, false, IDS_MSG_NO_DEVICE, 0, "after the owed check");
}

// Arrival, remove-complete, config-changed and 0 each return 0 and start no check. The open count
// stays at the single open from Open.
TEST_F(DialogTest, OtherDeviceEventsAreIgnored) {
    SetPrinter(false);
    Open();
    printer.state.HoldOpens();
    for (WPARAM event : {WPARAM(DBT_DEVICEARRIVAL), WPARAM(DBT_DEVICEREMOVECOMPLETE), WPARAM(DBT_CONFIGCHANGED), WPARAM(0)}) {
        EXPECT_EQ(0, runner->Send(WM_DEVICECHANGE, event));
        EXPECT_EQ(0, RunningTaskCount()) << event;
    }
    EXPECT_EQ(1, printer.state.opens);
}

// The printer writes its flash until it leaves the bus. One that another
// program holds (WinUSB serves one at a time) cannot be opened here, and is
// still there.
TEST_F(DialogTest, WaitingForDisconnectChecksPresenceOnEachChange) {
    const struct {
        const char* name;
        bool heldElsewhere;
    } stillThere[] = {{"still attached", false}, {"held by another program", true}};
    // A printer that is still on the bus keeps the wait state, whether or not it can be opened
    // here. Close stays disabled, the bar keeps 60 and no task starts. Once the printer is gone, a
    // single change completes the update with the bar at 100.
    for (const auto& c : stillThere) {
        SetPrinter(true, MODEL_A, 0x2600);
        Open();
        runner->Post(WM_SET_PROGRESS, 60);
        runner->ShowState(STATE_WAIT_DISCONNECT);
        printer.state.heldElsewhere = c.heldElsewhere;
        runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
        EXPECT_EQ(STATE_WAIT_DISCONNECT, runner->State()) << c.name;
        EXPECT_FALSE(runner->CloseEnabled()) << c.name;
        EXPECT_EQ(60, runner->BarPosition()) << c.name;
        EXPECT_EQ(0, RunningTaskCount()) << c.name;

        SetPrinter(false);
        runner->Send(WM_DEVICECHANGE, DBT_DEVNODES_CHANGED);
        EXPECT_EQ(STATE_COMPLETED, runner->State()) << c.name;
        ExpectShows(true, false, IDS_MSG_COMPLETED, 100, c.name);
        EXPECT_EQ(0, RunningTaskCount()) << c.name << ": the presence check runs on the dialog's own thread";
        // Cleared so that the next case starts with a printer nobody else holds.
        printer.state.heldElsewhere = false;
        runner.reset();
    }
}

// An IDOK command must not end the dialog. The 200 ms wait gives a wrongly accepted close time to
// finish.
TEST_F(DialogTest, EnterNeverClosesTheDialog) {
    SetPrinter(false);
    Open();
    runner->Post(WM_COMMAND, IDOK);
    runner->Flush();
    EXPECT_FALSE(runner->WaitFinished(200));
    EXPECT_TRUE(::IsWindow(runner->Hwnd()));
}

// The key is sent as real input, so the dialog is first brought to the front. The test confirms
// the dialog saw the key, so a pass cannot come from a lost keystroke. Neither the key-down nor
// the later key-up may end the dialog.
TEST_F(DialogTest, EscapeKeyNeverClosesTheDialog) {
    SetPrinter(false);
    Open();
    ::SetForegroundWindow(runner->Hwnd());
    runner->Flush();
    // Zero-initialised so scan code, flags and time are 0. Only the second entry gets the key-up
    // flag.
    INPUT keys[2] = {};
    keys[0].type = keys[1].type = INPUT_KEYBOARD;
    keys[0].ki.wVk = keys[1].ki.wVk = VK_ESCAPE;
    keys[1].ki.dwFlags = KEYEVENTF_KEYUP;
    ::SendInput(1, &keys[0], sizeof(INPUT));
    ASSERT_TRUE(runner->WaitUntil([this] { return runner->EscapeKeysSeen() > 0; }, 5000))
        << "the key never reached the dialog";
    runner->Flush();
    EXPECT_FALSE(runner->WaitFinished(200)) << "Escape closed the dialog";
    ::SendInput(1, &keys[1], sizeof(INPUT));
    runner->Flush();
    EXPECT_FALSE(runner->Finished());
}

// A close message, its WPARAM, the state shown beforehand and whether the dialog must end.
struct CloseCase {
    UINT message;
    WPARAM wParam;
    UpdateState state;
    bool closes;
};

// Close is refused while updating or waiting for the disconnect, and accepted in no device, up to
// date and completed. Whether Close is enabled must match whether the dialog ends, and an accepted
// close ends it with IDCANCEL.
TEST_F(DialogTest, CloseCommandClosesOnlyWhileEnabled) {
    const CloseCase cases[] = {
        {WM_SYSCOMMAND, SC_CLOSE, STATE_UPDATING, false}, {WM_CLOSE, 0, STATE_UPDATING, false},
        {WM_SYSCOMMAND, SC_CLOSE, STATE_WAIT_DISCONNECT, false}, {WM_CLOSE, 0, STATE_WAIT_DISCONNECT, false},
        {WM_CLOSE, 0, STATE_NO_DEVICE, true}, {WM_SYSCOMMAND, SC_CLOSE, STATE_UP_TO_DATE, true},
        {WM_SYSCOMMAND, SC_CLOSE, STATE_COMPLETED, true},
    };
    for (const auto& c : cases) {
        const std::string where = "state " + std::to_string(c.state) + " message " + std::to_string(c.message);
        SetPrinter(false);
        Open();
        SetPrinter(c.state == STATE_WAIT_DISCONNECT);  // state 5 lasts only while the printer is there
        runner->ShowState(c.state);
        EXPECT_EQ(c.closes, runner->CloseEnabled()) << where;
        runner->Post(c.message, c.wParam);
        runner->Flush();
        // A close is given 5 s to finish, while a refusal only needs 200 ms to show that nothing
        // ended.
        EXPECT_EQ(c.closes, runner->WaitFinished(c.closes ? 5000 : 200)) << where;
        if (c.closes) {
            EXPECT_EQ(IDCANCEL, runner->Result()) << where;
        }
        runner.reset();
    }
}

}  // namespace
