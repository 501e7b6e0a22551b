// CChunkViewDlg: Kivrel's main window. It opens the file it is given or asks for one, shows the
// file's chunk tree, and shows the selected chunk's size and offset in its status bar. A chunk's
// tip shows its values and findings; F9 shows the details pane beside the tree (the header, the
// values, the findings and the bytes of the selected item); Ctrl+C copies the selected line,
// Ctrl+F, F3 and Shift+F3 find chunks.
#pragma once

#include "platform/gui/Dialog.h"
#include "platform/gui/Edit.h"
#include "platform/gui/StatusBar.h"
#include "platform/gui/TreeCtrl.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"
#include "viewer/ChunkFindings.h"
#include "viewer/ChunkSearch.h"
#include "viewer/res/Resource.h"

class CChunkViewDlg : public CDialog {
public:
    explicit CChunkViewDlg(CWnd* pParent = nullptr);
    ~CChunkViewDlg() override;

    enum { IDD = IDD_CHUNKVIEW_DIALOG };

    // The file to open without asking (a path as the file system spells it); none: ask.
    void SetPathToOpen(const CString& path) { m_strPathToOpen = path; }

    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult);
    void OnGetInfoTipTree(NMHDR* pNMHDR, LRESULT* pResult);
    void OnViewDetails();
    void OnEditCopy();
    void OnEditFind();
    void OnEditRepeat();
    void OnEditFindPrevious();

    DECLARE_MESSAGE_MAP()

    ChunkRecordArray m_records;
    CTreeCtrl m_tree;
    CStatusBar m_statusBar;

private:
    // The pane's text for the selected item.
    void UpdateDetails();
    void FindNext(bool forward);

    CEdit m_details;             // the details pane, hidden at start
    bool m_bDetailsShown = false;
    HACCEL m_hAccel = nullptr;
    CString m_strPathToOpen;
    CString m_strPath;           // the file loaded, read again for tips and the pane
    CChunkFindings m_findings;
    CString m_strFind;
    CChunkSearch m_search;
};
