// CFileDialog: the platform's Open dialog, as the program asks for it: no default extension, no
// initial name and no option flags, so a typed name of a file that does not exist is accepted.
// The filter is in the class library's form, pairs of description and patterns:
// "3DS file|*.3ds|All|*.*||". The dialog opens in the current folder with the first file type
// selected. The Save As form, a default extension, an initial name and the flags are not
// provided; their parameters keep the call's shape.
#pragma once

#include "platform/core/String.h"
#include "platform/gui/Dialog.h"

// A path's file name without its folder, as ANSI text to show, as GetFileName gives it.
CString AfxGetFileName(LPCTSTR lpszPathName);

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
    CString m_strFilter;
    CString m_strPathName;
    CString m_strFileName;
};
