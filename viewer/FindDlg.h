// CFindDlg: asks what to find in the tree (an id, a name or part of one, an offset).
#pragma once

#include "platform/gui/Dialog.h"
#include "viewer/res/Resource.h"

class CFindDlg : public CDialog {
public:
    explicit CFindDlg(CWnd* pParent = nullptr) : CDialog(IDD, pParent) {}

    enum { IDD = IDD_FIND };

    CString m_strFind;  // what the box shows at first, and what was typed in it on OK

protected:
    void DoDataExchange(CDataExchange* pDX) override;
};
