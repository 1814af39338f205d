#pragma once
// The program's one window: description, status message, progress bar,
// start button and version label, all derived from one byte of state.
#include "app/basic_dialog.h"
#include "app/flash_guard.h"
#include "app/update_messages.h"
#include "framework/framework.h"

class CKR52xBriselUpdateDlg : public CBasicDlg {
public:
    CKR52xBriselUpdateDlg();
    ~CKR52xBriselUpdateDlg() override;

    BOOL DestroyWindow() override;
    UpdateState GetState() const { return m_state; }

    // How long the flash guard outlasts a successful transfer while the
    // printer has not left the bus. The printer writes the image to its flash
    // in about 10 s and then restarts; two minutes leave room for a slow
    // printer and a slow re-enumeration, and bound what a printer that never
    // leaves (or a second one on the bus) costs: the PC kept from sleeping
    // and shutdowns held, on a laptop's battery.
    static constexpr UINT kFlashSettleMs = 120000;
    // The dialog's timer for that bound; a WM_TIMER with this id ends the
    // guard's hold after the transfer.
    static constexpr UINT_PTR kFlashSettledTimer = 1;
    // Tests shorten the bound; set before the update starts.
    void SetFlashSettleTime(UINT ms) { m_flashSettleMs = ms; }

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void FormatVersionLabel();
    void InitControls();
    void StartConnectionCheck();
    void ApplyState();
    void SetProgressClamped(int position);

    afx_msg void OnPaint();
    afx_msg HCURSOR OnQueryDragIcon();
    afx_msg LRESULT OnDeviceChange(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRefreshUi(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnCheckResult(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetState(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetProgress(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnQueryEndSession(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
    afx_msg void OnBnClickedStartUpdate();
    DECLARE_MESSAGE_MAP()

private:
    // What the dialog's own background work is doing. Checks run one at a
    // time, so two of them never fight over the printer and the answer shown
    // is always the newest one; no check runs beside the update.
    enum class Activity {
        kIdle,
        kCheck,                 // a check runs until its answer arrives
        kCheckWithAnotherOwed,  // ... and the device list changed meanwhile
        kUpdate,                // from the press until the update's outcome is stored
        kClosing,               // DestroyWindow waits for the tasks: nothing new starts
    };

    BOOL CanClose() override;
    BOOL HoldsQuit() override;
    bool UpdateRuns() const { return m_activity == Activity::kUpdate; }
    bool FlashMayBeWritten() const;

    void SetState(UpdateState state);
    void StartCheckTask();
    void OnCheckAnswered(bool anotherOwed);
    void StartUpdateTask();
    void EnableStartButton(BOOL enable);
    void SetCloseCommand(bool enabled);
    void ParkFocus();
    void KeepFocusOffDisabledControls();
    void ProtectFlashWhileWriting();
    void TimeTheFlashSettling(UpdateState previous);

    HICON m_hIcon;
    CString m_strVersion;
    UpdateState m_state;
    CButton m_btnStartUpdate;
    CString m_strDescription;
    CString m_strMessage;
    CProgressCtrl m_progress;

    Activity m_activity = Activity::kIdle;
    // A press of the start button while a check runs waits for its answer.
    BOOL m_bStartAfterCheck = FALSE;
    CFlashGuard m_flashGuard;
    // Set when kFlashSettleMs have passed in STATE_WAIT_DISCONNECT.
    bool m_flashSettled = false;
    UINT m_flashSettleMs = kFlashSettleMs;
};
