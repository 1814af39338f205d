#include "app/update_dialog.h"

#include "app/instance_name.h"
#include "app/process_end.h"
#include "app/resource_strings.h"
#include "app/state_table.h"
#include "app/task_registry.h"
#include "app/version_label.h"
#include "app/worker_tasks.h"
#include "logic/device_info.h"
#include "res/resource.h"

#include <dbt.h>

namespace {
constexpr DWORD kTaskWaitMs = 30000;
}  // namespace

BEGIN_MESSAGE_MAP(CKR52xBriselUpdateDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_MESSAGE(WM_DEVICECHANGE, &CKR52xBriselUpdateDlg::OnDeviceChange)
    ON_MESSAGE(WM_REFRESH_UI, &CKR52xBriselUpdateDlg::OnRefreshUi)
    ON_MESSAGE(WM_CHECK_RESULT, &CKR52xBriselUpdateDlg::OnCheckResult)
    ON_MESSAGE(WM_SET_STATE, &CKR52xBriselUpdateDlg::OnSetState)
    ON_MESSAGE(WM_SET_PROGRESS, &CKR52xBriselUpdateDlg::OnSetProgress)
    ON_MESSAGE(WM_QUERYENDSESSION, &CKR52xBriselUpdateDlg::OnQueryEndSession)
    ON_MESSAGE(WM_ENDSESSION, &CKR52xBriselUpdateDlg::OnEndSession)
    ON_MESSAGE(WM_TIMER, &CKR52xBriselUpdateDlg::OnTimer)
    ON_MESSAGE(WM_ACTIVATE, &CKR52xBriselUpdateDlg::OnActivate)
    ON_MESSAGE(WM_SETFOCUS, &CKR52xBriselUpdateDlg::OnSetFocus)
    ON_BN_CLICKED(IDC_START_UPDATE, &CKR52xBriselUpdateDlg::OnBnClickedStartUpdate)
END_MESSAGE_MAP()

CKR52xBriselUpdateDlg::CKR52xBriselUpdateDlg()
    : CBasicDlg(IDD_UPDATE_DIALOG, nullptr), m_hIcon(nullptr), m_state(STATE_NO_DEVICE) {
    m_hIcon = ::LoadIconW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDI_APP_ICON));
}

CKR52xBriselUpdateDlg::~CKR52xBriselUpdateDlg() {}

void CKR52xBriselUpdateDlg::DoDataExchange(CDataExchange* pDX) {
    CBasicDlg::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_VERSION_TEXT, m_strVersion);
    DDX_Text(pDX, IDC_DESCRIPTION, m_strDescription);
    DDX_Text(pDX, IDC_MESSAGE, m_strMessage);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_START_UPDATE, m_btnStartUpdate);
}

BOOL CKR52xBriselUpdateDlg::OnInitDialog() {
    CBasicDlg::OnInitDialog();
    SetIcon(m_hIcon, TRUE);
    SetIcon(m_hIcon, FALSE);
    ::SetPropW(m_hWnd, kSingleInstanceName, reinterpret_cast<HANDLE>(1));
    FormatVersionLabel();
    InitControls();
    StartConnectionCheck();
    UpdateData(FALSE);
    // Left to itself the dialog would give the focus to the first control
    // that takes it, the description field, and select all its text.
    ParkFocus();
    return FALSE;
}

void CKR52xBriselUpdateDlg::FormatVersionLabel() { m_strVersion = OwnVersionLabel(); }

void CKR52xBriselUpdateDlg::InitControls() {
    EnableStartButton(FALSE);
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) systemMenu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    LoadResourceString(m_strDescription, IDS_DESCRIPTION);
    UpdateData(FALSE);
    InvalidateRect(nullptr, TRUE);
}

void CKR52xBriselUpdateDlg::StartConnectionCheck() {
    switch (m_state) {
        case STATE_NO_DEVICE:
        case STATE_UPDATE_AVAILABLE:
        case STATE_UP_TO_DATE:
        case STATE_COMPLETED:
        case STATE_FAILED:
        // A change during a check may have come after the check read the
        // printer: one more check is owed once it has answered.
        case STATE_CHECKING:
            StartCheckTask();
            break;
        case STATE_UPDATING:
            m_checkOwedAfterUpdate = true;  // the update is running
            break;
        case STATE_WAIT_DISCONNECT:
            if (CFlashWritePeriod::PrinterHasLeft()) SetState(STATE_COMPLETED);
            break;
        default:
            return;
    }
    ApplyState();
    UpdateData(FALSE);
}

// Every change of the state and of the update's run passes here, so the
// flash is protected exactly while it may be being written.
void CKR52xBriselUpdateDlg::SetState(UpdateState state) {
    const UpdateState previous = m_state;
    m_state = state;
    m_flashPeriod.Follow(previous, m_state, UpdateRuns());
}

void CKR52xBriselUpdateDlg::SetActivity(Activity activity) {
    m_activity = activity;
    m_flashPeriod.Follow(m_state, m_state, UpdateRuns());
}

void CKR52xBriselUpdateDlg::StartCheckTask() {
    switch (m_activity) {
        case Activity::kIdle:
            if (StartRecordedTask(ConnectionCheckThread, this, THREAD_PRIORITY_ABOVE_NORMAL) != nullptr) {
                SetActivity(Activity::kCheck);
            }
            break;
        case Activity::kCheck:
            SetActivity(Activity::kCheckWithAnotherOwed);
            break;
        case Activity::kUpdate:
            // Between the press and the update's outcome no check may open
            // the printer; the change is looked at once the update has ended.
            m_checkOwedAfterUpdate = true;
            break;
        case Activity::kCheckWithAnotherOwed:
        case Activity::kClosing:
            break;
    }
}

void CKR52xBriselUpdateDlg::ApplyState() {
    const StatePresentation* row = PresentationOf(m_state);
    if (row == nullptr) return;
    // Between the press and the update's first refresh the state still
    // reads "update available", but nothing may close the dialog or start
    // a second update. Once the bound after the transfer has passed, the
    // wait goes on and the dialog may be closed.
    SetCloseCommand((row->closeEnabled || m_flashPeriod.BoundPassed()) && !m_flashPeriod.ForbidsClose());
    EnableStartButton(row->buttonEnabled && !UpdateRuns() ? TRUE : FALSE);
    if (row->messageId != 0) LoadResourceString(m_strMessage, row->messageId);
    if (row->progress >= 0) SetProgressClamped(row->progress);
    if (m_state == STATE_FAILED) SetState(STATE_NO_DEVICE);
}

void CKR52xBriselUpdateDlg::SetCloseCommand(bool enabled) {
    if (CMenu* systemMenu = GetSystemMenu(FALSE)) {
        systemMenu->EnableMenuItem(SC_CLOSE, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
    }
}

void CKR52xBriselUpdateDlg::EnableStartButton(BOOL enable) {
    // A disabled control must not keep the keyboard focus.
    if (!enable && m_btnStartUpdate.GetSafeHwnd() != nullptr && ::GetFocus() == m_btnStartUpdate.GetSafeHwnd()) {
        ParkFocus();
    }
    m_btnStartUpdate.EnableWindow(enable);
}

// The focus rests on the progress bar whenever the start button cannot take
// it: the bar has no text to select and is not in the tab order, so Tab
// still leads to the button. The description and message fields would show
// their whole text selected when the dialog hands them the focus.
void CKR52xBriselUpdateDlg::ParkFocus() {
    if (m_progress.GetSafeHwnd() == nullptr) return;
    SendMessage(WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_progress.GetSafeHwnd()), TRUE);
}

// Activating the dialog puts back the focus it had when it was deactivated,
// even on a control disabled meanwhile (the start button, when a change of
// the device list came while another window was in front); where it cannot,
// the dialog picks its first text field and selects the whole text.
void CKR52xBriselUpdateDlg::KeepFocusOffDisabledControls() {
    const HWND focus = ::GetFocus();
    const bool onTextField = focus != nullptr && (::SendMessageW(focus, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) != 0;
    if (focus != nullptr && focus != m_hWnd && ::IsChild(m_hWnd, focus) && ::IsWindowEnabled(focus) && !onTextField) return;
    ParkFocus();
}

LRESULT CKR52xBriselUpdateDlg::OnActivate(WPARAM wParam, LPARAM) {
    const LRESULT result = Default();
    if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && !IsIconic()) KeepFocusOffDisabledControls();
    return result;
}

// A window restored from minimized was active all along: no activation
// comes, the dialog gets the focus and hands it to the control it saved.
LRESULT CKR52xBriselUpdateDlg::OnSetFocus(WPARAM, LPARAM) {
    const LRESULT result = Default();
    if (!IsIconic()) KeepFocusOffDisabledControls();
    return result;
}

void CKR52xBriselUpdateDlg::SetProgressClamped(int position) {
    int lower = 0;
    int upper = 0;
    m_progress.GetRange(lower, upper);
    if (position < lower) {
        position = lower;
    } else if (position > upper) {
        position = upper;
    }
    m_progress.SetPos(position);
}

void CKR52xBriselUpdateDlg::OnPaint() {
    if (!IsIconic()) {
        Default();
        return;
    }
    CPaintDC dc(this);
    SendMessage(WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc.m_hDC), 0);
    RECT client = {};
    GetClientRect(&client);
    const int x = (client.right - client.left - ::GetSystemMetrics(SM_CXICON) + 1) / 2;
    const int y = (client.bottom - client.top - ::GetSystemMetrics(SM_CYICON) + 1) / 2;
    dc.DrawIcon(x, y, m_hIcon);
}

HCURSOR CKR52xBriselUpdateDlg::OnQueryDragIcon() { return static_cast<HCURSOR>(m_hIcon); }

LRESULT CKR52xBriselUpdateDlg::OnDeviceChange(WPARAM wParam, LPARAM) {
    if (wParam == DBT_DEVNODES_CHANGED) StartConnectionCheck();
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnRefreshUi(WPARAM, LPARAM) {
    // A printer that restarts at once may have left the bus before this
    // state was stored, and then no further device-list change will come:
    // look for it as soon as the state is shown.
    if (m_state == STATE_WAIT_DISCONNECT) {
        m_checkOwedAfterUpdate = false;  // the presence check looks at the bus now
        StartConnectionCheck();
        return 0;
    }
    const bool failureShown = m_state == STATE_FAILED;
    ApplyState();
    UpdateData(FALSE);
    if (failureShown) CheckWhatChangedDuringTheUpdate();
    return 0;
}

// A printer plugged in again while a failing transfer ran announced itself
// then, and no further change will come for it.
void CKR52xBriselUpdateDlg::CheckWhatChangedDuringTheUpdate() {
    if (!m_checkOwedAfterUpdate) return;
    m_checkOwedAfterUpdate = false;
    StartConnectionCheck();
}

LRESULT CKR52xBriselUpdateDlg::OnCheckResult(WPARAM wParam, LPARAM) {
    const int code = static_cast<int>(wParam);
    const bool anotherOwed = m_activity == Activity::kCheckWithAnotherOwed;
    // "Checking" is the running check's first word; any other code its answer.
    const bool answered = code != CHECK_CHECKING && (m_activity == Activity::kCheck || anotherOwed);
    if (answered) SetActivity(Activity::kIdle);
    // Once the update has begun, no check answer may replace what it shows.
    const bool updateOwnsDialog =
        m_activity == Activity::kUpdate || m_state == STATE_UPDATING || m_state == STATE_WAIT_DISCONNECT;
    if (!updateOwnsDialog) {
        SetState(StateForAnswer(code, answered && anotherOwed));
        ApplyState();
        UpdateData(FALSE);
    }
    if (answered) OnCheckAnswered(anotherOwed);
    return 0;
}

// Windows announces a plug or an unplug with a burst of device-list changes,
// one per device node. After the completion the check that follows finds no
// printer: the completion and its one instruction stand until a printer is
// found again (its check's first word moves the dialog to checking). An
// answer superseded by a check still owed is not shown: the dialog checks.
UpdateState CKR52xBriselUpdateDlg::StateForAnswer(int code, bool anotherOwed) const {
    const UpdateState answer = StateForCheckResult(code);
    if (m_state == STATE_COMPLETED && answer == STATE_NO_DEVICE) return STATE_COMPLETED;
    return anotherOwed ? STATE_CHECKING : answer;
}

void CKR52xBriselUpdateDlg::OnCheckAnswered(bool anotherOwed) {
    if (anotherOwed) {
        StartConnectionCheck();
        if (m_activity == Activity::kCheck) return;  // a pending press waits for this answer too
    }
    if (m_bStartAfterCheck) {
        m_bStartAfterCheck = FALSE;
        if (m_state == STATE_UPDATE_AVAILABLE) StartUpdateTask();
    }
}

LRESULT CKR52xBriselUpdateDlg::OnSetState(WPARAM wParam, LPARAM) {
    const UpdateState state = static_cast<UpdateState>(wParam & 0xFF);
    // The update's outcome, stored: the update no longer owns the dialog,
    // whichever refresh or device-list change comes next.
    if (m_activity == Activity::kUpdate && (state == STATE_WAIT_DISCONNECT || state == STATE_FAILED)) {
        m_activity = Activity::kIdle;
    }
    SetState(state);  // also tells the flash period the update's run has ended
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnSetProgress(WPARAM wParam, LPARAM) {
    SetProgressClamped(static_cast<int>(static_cast<INT_PTR>(wParam)));
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam == kOwedCloseTimer) {
        OnOwedCloseTimer();
        return 0;
    }
    if (!m_flashPeriod.OnTimer(wParam)) return Default();
    // The state and its texts stay: the hold on the PC ends, and the dialog
    // may be closed again.
    if (m_state == STATE_WAIT_DISCONNECT) ApplyState();
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnQueryEndSession(WPARAM, LPARAM) {
    // Windows asks before a shutdown or sign-out: not while the flash is written.
    return m_flashPeriod.AnswerQueryEndSession();
}

LRESULT CKR52xBriselUpdateDlg::OnEndSession(WPARAM wParam, LPARAM) {
    m_flashPeriod.OnEndSession(static_cast<BOOL>(wParam));
    return 0;
}

void CKR52xBriselUpdateDlg::OnBnClickedStartUpdate() {
    // One update at a time, and only for a printer the last check found in
    // need of it (the button is enabled in no other state).
    if (m_bStartAfterCheck || m_state != STATE_UPDATE_AVAILABLE) return;
    switch (m_activity) {
        case Activity::kIdle:
            StartUpdateTask();
            break;
        case Activity::kCheck:
        case Activity::kCheckWithAnotherOwed:
            // Never open the printer from two tasks at once: start once the
            // check has answered, if it still finds the update needed.
            m_bStartAfterCheck = TRUE;
            EnableStartButton(FALSE);
            break;
        case Activity::kUpdate:
        case Activity::kClosing:
            break;
    }
}

void CKR52xBriselUpdateDlg::StartUpdateTask() {
    // Also a press that waited for a check: Windows may have been told since
    // that the session may end.
    if (m_activity != Activity::kIdle || RunningTaskCount(UpdateThread) > 0 || !m_flashPeriod.AllowsStart()) return;
    // From the press on, before the task can run: nothing closes the dialog
    // and the PC neither sleeps nor shuts down, whatever reaches the queue
    // before the task's first message.
    SetActivity(Activity::kUpdate);
    m_checkOwedAfterUpdate = false;
    EnableStartButton(FALSE);
    SetCloseCommand(false);
    if (StartRecordedTask(UpdateThread, nullptr, THREAD_PRIORITY_NORMAL) == nullptr) {
        // Nothing runs: the dialog shows its state again, and a new press may try again.
        SetActivity(Activity::kIdle);
        ApplyState();
        UpdateData(FALSE);
    }
}

// Decided from what runs, not from how the Close command looks: a close can
// reach the queue before the command is grayed.
BOOL CKR52xBriselUpdateDlg::CanClose() {
    if (m_flashPeriod.ForbidsClose()) return FALSE;
    if (FailureBoxUp()) {
        CloseOnceTheBoxIsDismissed();
        return FALSE;
    }
    return TRUE;
}

// A failed update's task waits for its box to be dismissed.
bool CKR52xBriselUpdateDlg::FailureBoxUp() const { return !UpdateRuns() && RunningTaskCount(UpdateThread) > 0; }

// Closing now would hide the dialog while its box, which has no taskbar
// button, waits behind other windows: the process would stay, invisible,
// holding the single-instance mutex. The dialog stays, the box comes to
// the front, and the close follows its dismissal.
void CKR52xBriselUpdateDlg::CloseOnceTheBoxIsDismissed() {
    const HWND box = ::GetLastActivePopup(m_hWnd);
    if (box != nullptr && box != m_hWnd) ::SetForegroundWindow(box);
    if (m_closeOwed) return;
    m_closeOwed = true;
    ::SetTimer(m_hWnd, kOwedCloseTimer, kOwedCloseRecheckMs, nullptr);
}

void CKR52xBriselUpdateDlg::OnOwedCloseTimer() {
    if (FailureBoxUp()) return;
    ::KillTimer(m_hWnd, kOwedCloseTimer);
    m_closeOwed = false;
    if (CanClose()) EndDialog(IDCANCEL);
}

// A WM_QUIT waits while the flash may be written, as a close does, and
// until the update task has ended (a failed update's task ends when its box
// is dismissed).
BOOL CKR52xBriselUpdateDlg::HoldsQuit() {
    return m_flashPeriod.ForbidsQuit() || RunningTaskCount(UpdateThread) > 0;
}

BOOL CKR52xBriselUpdateDlg::DestroyWindow() {
    if (m_hWnd != nullptr) ::RemovePropW(m_hWnd, kSingleInstanceName);
    m_activity = Activity::kClosing;
    // An update task is waited for without limit, as its transfer waits:
    // neither the guard nor the process may end under it.
    WaitForRecordedTasks(UpdateThread, INFINITE);
    if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kOwedCloseTimer);
    m_flashPeriod.End();
    const BOOL tasksEnded = WaitForRecordedTasks(kTaskWaitMs);
    const BOOL destroyed = CBasicDlg::DestroyWindow();
    // A task still running would outlive the objects it uses once start-up
    // returns and the program's static objects are destroyed.
    if (!tasksEnded) EndProcessLeavingTasks(0);
    return destroyed;
}
