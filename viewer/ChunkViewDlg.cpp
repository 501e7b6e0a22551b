#include "viewer/ChunkViewDlg.h"

#include "platform/gui/DataExchange.h"
#include "platform/gui/FileDialog.h"
#include "platform/gui/Rect.h"
#include "reader/RecordSearch.h"
#include "viewer/ChunkDetails.h"
#include "viewer/FindDlg.h"

#include <algorithm>
#include <cstring>

namespace {

// The status bar's panes: the file's name, the selected chunk's size and its offset.
const UINT g_indicators[] = {IDS_PANE_FILE, IDS_PANE_SIZE, IDS_PANE_OFFSET};

// The window's keys. F9 is taken by none of the platform's dialogs; Ctrl+C, Ctrl+F, F3 and
// Shift+F3 are what every program takes them for.
const ACCEL g_accelerators[] = {
    {FVIRTKEY, VK_F9, ID_VIEW_DETAILS},
    {FVIRTKEY | FCONTROL, 'C', ID_EDIT_COPY},
    {FVIRTKEY | FCONTROL, 'F', ID_EDIT_FIND},
    {FVIRTKEY, VK_F3, ID_EDIT_REPEAT},
    {FVIRTKEY | FSHIFT, VK_F3, ID_EDIT_FIND_PREVIOUS},
};

// The part of the client area the tree takes while the pane shows beside it, in fifths.
constexpr int g_treeFifths = 2;

} // namespace

BEGIN_MESSAGE_MAP(CChunkViewDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_NOTIFY(TVN_SELCHANGED, IDC_TREE, OnSelchangedTree)
    ON_NOTIFY(TVN_GETINFOTIP, IDC_TREE, OnGetInfoTipTree)
    ON_COMMAND(ID_VIEW_DETAILS, OnViewDetails)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_FIND, OnEditFind)
    ON_COMMAND(ID_EDIT_REPEAT, OnEditRepeat)
    ON_COMMAND(ID_EDIT_FIND_PREVIOUS, OnEditFindPrevious)
END_MESSAGE_MAP()

CChunkViewDlg::CChunkViewDlg(CWnd* pParent) : CDialog(CChunkViewDlg::IDD, pParent)
{
}

CChunkViewDlg::~CChunkViewDlg()
{
    DestroyAcceleratorTable(m_hAccel);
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
    // The pane is there from the start, hidden until F9.
    m_details.Create(WS_CHILD | WS_BORDER | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL | ES_MULTILINE | ES_READONLY,
                     CRect(0, 0, 0, 0), this, IDC_DETAILS);
    m_details.SetFont(GetStockObject(ANSI_FIXED_FONT));
    m_hAccel = CreateAcceleratorTable(g_accelerators, sizeof g_accelerators / sizeof g_accelerators[0]);

    CString path = m_strPathToOpen;
    CString name;
    if (path.IsEmpty()) {
        CFileDialog dialog(TRUE, nullptr, nullptr, 0, "3DS file|*.3ds|All|*.*||");
        if (dialog.DoModal() != IDOK)
            return TRUE;
        path = dialog.GetPathName();
        name = dialog.GetFileName();
    } else {
        name = AfxGetFileName(path);
    }

    // The name shows before the load, so that it is there even when the file cannot be opened.
    m_statusBar.SetPaneText(0, name);
    CChunkReader reader;
    reader.Load(path, m_tree, m_records);
    m_strPath = path;
    m_findings.Start(path);

    CRect rect;
    GetClientRect(&rect);
    OnSize(SIZE_RESTORED, rect.Width(), rect.Height());
    return TRUE;
}

BOOL CChunkViewDlg::PreTranslateMessage(MSG* pMsg)
{
    // Ctrl+C in the pane copies what is marked there, as in any edit control.
    const bool inPane = pMsg->hwnd && pMsg->hwnd == m_details.GetSafeHwnd();
    if (!(inPane && pMsg->message == WM_KEYDOWN && pMsg->wParam == 'C') && m_hAccel &&
        TranslateAccelerator(m_hWnd, m_hAccel, pMsg))
        return TRUE;
    return CDialog::PreTranslateMessage(pMsg);
}

void CChunkViewDlg::OnPaint()
{
    Default();
}

void CChunkViewDlg::OnSize(UINT /*nType*/, int cx, int cy)
{
    // The bottom allowance is the width of a vertical scroll bar; the status bar, stacked above
    // the tree, stays whole even where the two overlap.
    if (m_tree.GetSafeHwnd()) {
        const int height = cy - 10 - GetSystemMetrics(SM_CXVSCROLL);
        if (m_bDetailsShown && m_details.GetSafeHwnd()) {
            // Tree and pane share the width between the same margins, 5 pixels apart.
            const int width = cx - 15;
            const int tree = width * g_treeFifths / 5;
            m_tree.SetWindowPos(nullptr, 5, 5, tree, height, 0);
            m_details.SetWindowPos(nullptr, 10 + tree, 5, width - tree, height, 0);
        } else {
            m_tree.SetWindowPos(nullptr, 5, 5, cx - 10, height, 0);
        }
    }
    RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);
}

void CChunkViewDlg::OnSelchangedTree(NMHDR* /*pNMHDR*/, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bDetailsShown)
        UpdateDetails();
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

void CChunkViewDlg::OnGetInfoTipTree(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    auto* tip = reinterpret_cast<NMTVGETINFOTIP*>(pNMHDR);
    const ChunkRecord* record = FindRecord(m_records, tip->hItem);
    if (!record || m_strPath.IsEmpty() || tip->cchTextMax <= 0)
        return;
    const CString text = ChunkTip(m_strPath, *record, m_findings);
    // A tip too long for the room ends at its last whole line.
    std::string_view shown = text.View();
    if (shown.size() >= static_cast<size_t>(tip->cchTextMax)) {
        shown = shown.substr(0, static_cast<size_t>(tip->cchTextMax) - 1);
        shown = shown.substr(0, std::max<size_t>(shown.rfind('\n'), 0));
    }
    std::memcpy(tip->pszText, shown.data(), shown.size());
    tip->pszText[shown.size()] = '\0';
}

void CChunkViewDlg::UpdateDetails()
{
    const HTREEITEM item = m_tree.GetSelectedItem();
    if (!item || m_strPath.IsEmpty()) {
        m_details.SetWindowText("Select an item of the tree: its header, values, findings and bytes show here.");
        return;
    }
    if (const ChunkRecord* record = FindRecord(m_records, item)) {
        m_details.SetWindowText(ChunkPane(m_strPath, *record, m_findings));
        return;
    }
    const std::string_view tip = m_tree.GetItemTipView(item);
    if (!tip.empty()) {
        m_details.SetWindowText(FaultPane(m_strPath, m_tree.GetItemTextView(item), tip));
        return;
    }
    // A detail line belongs to its chunk: the pane shows that one.
    const ChunkRecord* parent = FindRecord(m_records, m_tree.GetParentItem(item));
    m_details.SetWindowText(parent ? ChunkPane(m_strPath, *parent, m_findings) : CString(m_tree.GetItemTextView(item)));
}

void CChunkViewDlg::OnViewDetails()
{
    m_bDetailsShown = !m_bDetailsShown;
    if (m_bDetailsShown)
        UpdateDetails();
    else if (GetFocus() == &m_details)
        m_tree.SetFocus();
    m_details.ShowWindow(m_bDetailsShown ? SW_SHOW : SW_HIDE);
    CRect rect;
    GetClientRect(&rect);
    OnSize(SIZE_RESTORED, rect.Width(), rect.Height());
}

void CChunkViewDlg::OnEditCopy()
{
    const HTREEITEM item = m_tree.GetSelectedItem();
    if (!item)
        return;
    CString text(m_tree.GetItemTextView(item));
    if (m_bDetailsShown && !m_strPath.IsEmpty()) {
        // With the pane shown, what it says of the item comes too: a chunk's values, or where a
        // diagnostic's fault lies and why.
        CString more;
        if (const ChunkRecord* record = FindRecord(m_records, item))
            more = ChunkValueLines(m_strPath, *record, PANE_VALUE_LINES);
        else
            more = CString(m_tree.GetItemTipView(item));
        if (!more.IsEmpty()) {
            std::string joined(text.View());
            joined += '\n';
            joined += more.View();
            while (!joined.empty() && joined.back() == '\n')
                joined.pop_back();
            text = CString(std::string_view(joined));
        }
    }
    SetClipboardText(text);
}

void CChunkViewDlg::OnEditFind()
{
    CFindDlg dialog(this);
    dialog.m_strFind = m_strFind;
    if (dialog.DoModal() != IDOK)
        return;
    m_strFind = dialog.m_strFind;
    if (m_search.SetQuery(m_strFind))
        FindNext(true);
}

void CChunkViewDlg::OnEditRepeat()
{
    if (!m_search.HasQuery())
        OnEditFind();
    else
        FindNext(true);
}

void CChunkViewDlg::OnEditFindPrevious()
{
    if (!m_search.HasQuery())
        OnEditFind();
    else
        FindNext(false);
}

void CChunkViewDlg::FindNext(bool forward)
{
    const HTREEITEM selected = m_tree.GetSelectedItem();
    INT_PTR from = CChunkSearch::RecordAtOrBefore(m_records, selected);
    // Back from a detail or diagnostic line, its own chunk comes first.
    if (!forward && from >= 0 && m_records[from].item != selected)
        ++from;
    const INT_PTR found = m_search.Next(m_tree, m_records, selected ? from : -1, forward);
    if (found < 0) {
        MessageBeep(MB_OK);
        return;
    }
    const HTREEITEM item = m_records[found].item;
    m_tree.EnsureVisible(item);
    m_tree.SelectItem(item);
    m_tree.SetFocus();
}
