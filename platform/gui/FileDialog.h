// CFileDialog: the platform's Open (or Save As) dialog. The filter is in the class library's
// form, pairs of description and patterns: "3DS file|*.3ds|All|*.*||". The dialog opens in the
// current folder with the first file type selected; with no option flags a typed name of a file
// that does not exist is accepted.
#pragma once

#include "platform/core/String.h"
#include "platform/gui/Dialog.h"

constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;

class CFileDialog : public CDialog {
public:
    explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                         DWORD dwFlags = 0, LPCTSTR lpszFilter = nullptr, CWnd* pParentWnd = nullptr);

    // IDOK with a name chosen, else IDCANCEL.
    INT_PTR DoModal() override;

    // The chosen file's full path, as the file system spells it (to open it with).
    CString GetPathName() const { return m_strPathName; }
    // The chosen file's name without its folder, as ANSI text (to show it).
    CString GetFileName() const { return m_strFileName; }

private:
    BOOL m_bOpenFileDialog;
    CString m_strDefExt;
    CString m_strInitialName;
    DWORD m_dwFlags;
    CString m_strFilter;
    CString m_strPathName;
    CString m_strFileName;
};
