// CChunkViewDlg: Kivrel's main window. It asks for a file, shows the file's chunk tree, and
// shows the selected chunk's size and offset in its status bar.
#pragma once

#include "platform/gui/Dialog.h"
#include "platform/gui/StatusBar.h"
#include "platform/gui/TreeCtrl.h"
#include "reader/ChunkReader.h"
#include "reader/ChunkRecord.h"
#include "viewer/res/Resource.h"

class CChunkViewDlg : public CDialog {
public:
    explicit CChunkViewDlg(CWnd* pParent = nullptr);

    enum { IDD = IDD_CHUNKVIEW_DIALOG };

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;

    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void OnSelchangedTree(NMHDR* pNMHDR, LRESULT* pResult);

    DECLARE_MESSAGE_MAP()

    ChunkRecordArray m_records;
    CTreeCtrl m_tree;
    CStatusBar m_statusBar;
};
