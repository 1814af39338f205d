#pragma once
// A dialog that Enter and Escape never close; only its Close command does,
// and only while the dialog allows it.
#include "framework/framework.h"

class CBasicDlg : public CDialog {
public:
    explicit CBasicDlg(UINT nIDTemplate, CWnd* pParentWnd = nullptr) : CDialog(nIDTemplate, pParentWnd) {}

protected:
    void OnOK() override;
    void OnCancel() override;
    // Whether a close (the close box, Alt+F4, WM_CLOSE, IDCANCEL) may end the
    // dialog now. By default while the Close command is enabled; a dialog
    // that knows what it runs decides from that instead.
    virtual BOOL CanClose();
};
