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
    ON_MESSAGE(WM_TIMER, &CKR52xBriselUpdateDlg::OnTimer)
    ON_MESSAGE(WM_ACTIVATE, &CKR52xBriselUpdateDlg::OnActivate)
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
            break;  // the update is running
        case STATE_WAIT_DISCONNECT:
            if (CheckConnection() == 0) SetState(STATE_COMPLETED);
            break;
        default:
            return;
    }
    ApplyState();
    UpdateData(FALSE);
}

// Every change of the state passes here, so the flash is protected exactly
// while the state says it may be being written.
void CKR52xBriselUpdateDlg::SetState(UpdateState state) {
    const UpdateState previous = m_state;
    m_state = state;
    TimeTheFlashSettling(previous);
    ProtectFlashWhileWriting();
}

// From the press until the transfer's outcome, while the state shows the
// update, and for a bounded time after a successful transfer: the printer
// writes its flash then, and leaving the bus is its sign of having done so.
// A printer that never leaves must not hold the PC for good.
bool CKR52xBriselUpdateDlg::FlashMayBeWritten() const {
    if (UpdateRuns() || m_state == STATE_UPDATING) return true;
    return m_state == STATE_WAIT_DISCONNECT && !m_flashSettled;
}

void CKR52xBriselUpdateDlg::TimeTheFlashSettling(UpdateState previous) {
    if (m_state == STATE_WAIT_DISCONNECT) {
        if (previous != STATE_WAIT_DISCONNECT && m_hWnd != nullptr) {
            m_flashSettled = false;
            ::SetTimer(m_hWnd, kFlashSettledTimer, m_flashSettleMs, nullptr);
        }
        return;
    }
    if (previous == STATE_WAIT_DISCONNECT && m_hWnd != nullptr) ::KillTimer(m_hWnd, kFlashSettledTimer);
    m_flashSettled = false;
}

void CKR52xBriselUpdateDlg::ProtectFlashWhileWriting() {
    if (!FlashMayBeWritten()) {
        m_flashGuard.Release();
        return;
    }
    if (m_flashGuard.Engaged()) return;
    CString reason;
    LoadResourceString(reason, IDS_FLASH_GUARD_REASON);
    m_flashGuard.Engage(m_hWnd, reason);
}

void CKR52xBriselUpdateDlg::StartCheckTask() {
    switch (m_activity) {
        case Activity::kIdle:
            if (StartRecordedTask(ConnectionCheckThread, this, THREAD_PRIORITY_ABOVE_NORMAL) != nullptr) {
                m_activity = Activity::kCheck;
            }
            break;
        case Activity::kCheck:
            m_activity = Activity::kCheckWithAnotherOwed;
            break;
        case Activity::kCheckWithAnotherOwed:
        case Activity::kUpdate:   // between the press and the update's outcome no check may open the printer
        case Activity::kClosing:
            break;
    }
}

void CKR52xBriselUpdateDlg::ApplyState() {
    const StatePresentation* row = PresentationOf(m_state);
    if (row == nullptr) return;
    // Between the press and the update's first refresh the state still
    // reads "update available", but nothing may close the dialog or start
    // a second update.
    SetCloseCommand(row->closeEnabled && !UpdateRuns());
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
// the device list came while another window was in front).
void CKR52xBriselUpdateDlg::KeepFocusOffDisabledControls() {
    const HWND focus = ::GetFocus();
    if (focus != nullptr && focus != m_hWnd && ::IsChild(m_hWnd, focus) && ::IsWindowEnabled(focus)) return;
    ParkFocus();
}

LRESULT CKR52xBriselUpdateDlg::OnActivate(WPARAM wParam, LPARAM) {
    const LRESULT result = Default();
    if (LOWORD(wParam) != WA_INACTIVE && HIWORD(wParam) == 0 && !IsIconic()) KeepFocusOffDisabledControls();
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
        StartConnectionCheck();
        return 0;
    }
    ApplyState();
    UpdateData(FALSE);
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnCheckResult(WPARAM wParam, LPARAM) {
    const int code = static_cast<int>(wParam);
    const bool anotherOwed = m_activity == Activity::kCheckWithAnotherOwed;
    // "Checking" is the running check's first word; any other code its answer.
    const bool answered = code != CHECK_CHECKING && (m_activity == Activity::kCheck || anotherOwed);
    if (answered) m_activity = Activity::kIdle;
    // Once the update has begun, no check answer may replace what it shows.
    const bool updateOwnsDialog =
        m_activity == Activity::kUpdate || m_state == STATE_UPDATING || m_state == STATE_WAIT_DISCONNECT;
    if (!updateOwnsDialog) {
        SetState(StateForCheckResult(code));
        ApplyState();
        UpdateData(FALSE);
    }
    if (answered) OnCheckAnswered(anotherOwed);
    return 0;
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
    SetState(state);
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnSetProgress(WPARAM wParam, LPARAM) {
    SetProgressClamped(static_cast<int>(static_cast<INT_PTR>(wParam)));
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnTimer(WPARAM wParam, LPARAM) {
    if (wParam != kFlashSettledTimer) return Default();
    ::KillTimer(m_hWnd, kFlashSettledTimer);
    // The state and its texts stay: only the hold on the PC ends.
    if (m_state == STATE_WAIT_DISCONNECT) {
        m_flashSettled = true;
        ProtectFlashWhileWriting();
    }
    return 0;
}

LRESULT CKR52xBriselUpdateDlg::OnQueryEndSession(WPARAM wParam, LPARAM lParam) {
    // Windows asks before a shutdown or sign-out: not while the flash is written.
    if (m_flashGuard.Engaged()) return FALSE;
    return DefWindowProc(WM_QUERYENDSESSION, wParam, lParam);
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
    if (m_activity != Activity::kIdle || RunningTaskCount(UpdateThread) > 0) return;
    // From the press on, before the task can run: nothing closes the dialog
    // and the PC neither sleeps nor shuts down, whatever reaches the queue
    // before the task's first message.
    m_activity = Activity::kUpdate;
    EnableStartButton(FALSE);
    SetCloseCommand(false);
    ProtectFlashWhileWriting();
    if (StartRecordedTask(UpdateThread, nullptr, THREAD_PRIORITY_NORMAL) == nullptr) {
        // Nothing runs: the dialog shows its state again, and a new press may try again.
        m_activity = Activity::kIdle;
        ProtectFlashWhileWriting();
        ApplyState();
        UpdateData(FALSE);
    }
}

// Decided from what runs, not from how the Close command looks: a close can
// reach the queue before the command is grayed.
BOOL CKR52xBriselUpdateDlg::CanClose() {
    return !UpdateRuns() && m_state != STATE_UPDATING && m_state != STATE_WAIT_DISCONNECT;
}

// A WM_QUIT waits until the update task has ended (a failed update's task
// ends when its box is dismissed).
BOOL CKR52xBriselUpdateDlg::HoldsQuit() { return UpdateRuns() || RunningTaskCount(UpdateThread) > 0; }

BOOL CKR52xBriselUpdateDlg::DestroyWindow() {
    if (m_hWnd != nullptr) ::RemovePropW(m_hWnd, kSingleInstanceName);
    m_activity = Activity::kClosing;
    // An update task is waited for without limit, as its transfer waits:
    // neither the guard nor the process may end under it.
    WaitForRecordedTasks(UpdateThread, INFINITE);
    if (m_hWnd != nullptr) ::KillTimer(m_hWnd, kFlashSettledTimer);
    m_flashGuard.Release();
    const BOOL tasksEnded = WaitForRecordedTasks(kTaskWaitMs);
    const BOOL destroyed = CBasicDlg::DestroyWindow();
    // A task still running would outlive the objects it uses once start-up
    // returns and the program's static objects are destroyed.
    if (!tasksEnded) EndProcessLeavingTasks(0);
    return destroyed;
}
