#include "viewer/ChunkViewDlg.h"

#include "platform/gui/DataExchange.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Rect.h"
#include "reader/RecordSearch.h"

namespace {

// The status bar's panes: the file's name, the selected chunk's size and its offset.
const UINT g_indicators[] = {IDS_PANE_FILE, IDS_PANE_SIZE, IDS_PANE_OFFSET};

} // namespace

BEGIN_MESSAGE_MAP(CChunkViewDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnSelchangedTree)
END_MESSAGE_MAP()

CChunkViewDlg::CChunkViewDlg(CWnd* pParent) : CDialog(CChunkViewDlg::IDD, pParent)
{
}

void CChunkViewDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_TREE, m_tree);
}

BOOL CChunkViewDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    m_statusBar.CreateEx(this, SBARS_SIZEGRIP, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                         AFX_IDW_STATUS_BAR);
    m_statusBar.SetIndicators(g_indicators, sizeof g_indicators / sizeof g_indicators[0]);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

    CFileDialog dialog(TRUE, nullptr, nullptr, 0, "3DS file|*.3ds|All|*.*||");
    if (dialog.DoModal() != IDOK)
        return TRUE;

    // The name shows before the load, so that it is there even when the file cannot be opened.
    m_statusBar.SetPaneText(0, dialog.GetFileName());
    CChunkReader reader;
    reader.Load(dialog.GetPathName(), m_tree, m_records);

    CRect rect;
    GetClientRect(&rect);
    OnSize(SIZE_RESTORED, rect.Width(), rect.Height());
    return TRUE;
}

void CChunkViewDlg::OnPaint()
{
    Default();
}

void CChunkViewDlg::OnSize(UINT /*nType*/, int cx, int cy)
{
    // The bottom allowance is the width of a vertical scroll bar; the status bar, stacked above
    // the tree, stays whole even where the two overlap.
    if (m_tree.GetSafeHwnd())
        m_tree.SetWindowPos(nullptr, 5, 5, cx - 10, cy - 10 - GetSystemMetrics(SM_CXVSCROLL), 0);
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
}

void CChunkViewDlg::OnSelchangedTree(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    *pResult = 0;
    // The selection is asked of the tree, however it changed. Its record is the first one whose
    // item it is; detail and diagnostic lines have none and change nothing.
    const ChunkRecord* record = FindRecord(m_records, m_tree.GetNextItem(nullptr, TVGN_CARET));
    if (!record)
        return;
    CString text;
    text.Format("Size: %d", record->size);
    m_statusBar.SetPaneText(1, text);
    text.Format("Offset: #%llX", static_cast<unsigned long long>(record->offset));
    m_statusBar.SetPaneText(2, text);
}
