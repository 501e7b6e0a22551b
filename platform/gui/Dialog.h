// CDialog: a window built from a dialog template in the resources. DoModal creates the window
// and the template's controls, calls OnInitDialog before the window is first shown, then runs
// it modally until EndDialog. Enter ends it with IDOK, Escape and the caption's close box with
// IDCANCEL.
#pragma once

#include "platform/gui/Wnd.h"

class CDataExchange;
struct DialogResource;

class CDialog : public CWnd {
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParentWnd = nullptr);

    // IDOK, IDCANCEL or what EndDialog was given; -1 when the window cannot be created.
    virtual INT_PTR DoModal();
    void EndDialog(int nResult);

    // Runs DoDataExchange, bSaveAndValidate TRUE from the controls to the members.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    // Dialog units to pixels, through the dialog font's base units (needs the window).
    void MapDialogRect(LPRECT lpRect) const;

    // Commands the dialog does not handle go on to the application.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Called once the window and its controls exist, before the window is first shown. TRUE
    // puts the focus on the first control that takes it.
    virtual BOOL OnInitDialog();

protected:
    virtual void DoDataExchange(CDataExchange* pDX);
    virtual void OnOK();
    virtual void OnCancel();

    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

    DECLARE_MESSAGE_MAP()

private:
    BOOL CreateFromTemplate(const DialogResource& resource);

    INT_PTR m_nModalResult = -1;
    int m_baseX = 0;
    int m_baseY = 0;
};
