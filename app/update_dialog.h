#pragma once
// The program's one window: description, status message, progress bar,
// start button and version label, all derived from one byte of state.
#include "app/basic_dialog.h"
#include "app/flash_write_period.h"
#include "app/update_messages.h"
#include "framework/framework.h"

class CKR52xBriselUpdateDlg : public CBasicDlg {
public:
    CKR52xBriselUpdateDlg();
    ~CKR52xBriselUpdateDlg() override;

    BOOL DestroyWindow() override;
    UpdateState GetState() const { return m_state; }

    // The bound after a successful transfer (see CFlashWritePeriod) and the
    // dialog's timer that ends it.
    static constexpr UINT kFlashSettleMs = CFlashWritePeriod::kSettleMs;
    static constexpr UINT_PTR kFlashSettledTimer = CFlashWritePeriod::kSettledTimer;
    // The timer that asks, while a close waits for the failure box to be
    // dismissed, whether it has been.
    static constexpr UINT_PTR kOwedCloseTimer = 2;
    static constexpr UINT kOwedCloseRecheckMs = 100;
    // Tests shorten the bound; set before the update starts.
    void SetFlashSettleTime(UINT ms) { m_flashPeriod.SetSettleTime(ms); }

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
    afx_msg LRESULT OnEndSession(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTimer(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetFocus(WPARAM wParam, LPARAM lParam);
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
    bool FailureBoxUp() const;

    void SetState(UpdateState state);
    void SetActivity(Activity activity);
    UpdateState StateForAnswer(int code, bool anotherOwed) const;
    void StartCheckTask();
    void OnCheckAnswered(bool anotherOwed);
    void CheckWhatChangedDuringTheUpdate();
    void StartUpdateTask();
    void EnableStartButton(BOOL enable);
    void SetCloseCommand(bool enabled);
    void ParkFocus();
    void KeepFocusOffDisabledControls();
    void CloseOnceTheBoxIsDismissed();
    void OnOwedCloseTimer();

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
    // A device-list change while the update ran: checked once it has ended.
    bool m_checkOwedAfterUpdate = false;
    // A close that came while the failure box was up: done once it is dismissed.
    bool m_closeOwed = false;
    CFlashWritePeriod m_flashPeriod{*this};
};
