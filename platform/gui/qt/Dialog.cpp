#include "platform/gui/Dialog.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/DataExchange.h"
#include "platform/gui/Resources.h"
#include "platform/gui/WinApp.h"
#include "platform/gui/qt/Controls.h"
#include "platform/gui/qt/DialogFont.h"
#include "platform/gui/qt/DialogWindow.h"
#include "platform/gui/qt/TextConversion.h"
#include "platform/gui/qt/TreeView.h"
#include "platform/gui/qt/WndLink.h"

#include <QApplication>
#include <QScreen>

#include <cstring>
#include <strings.h>

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, OnOK)
    ON_COMMAND(IDCANCEL, OnCancel)
END_MESSAGE_MAP()

namespace {

// The window's kind, caption and close box from the template. Every dialog's frame is resizable
// and has no minimise or maximise box, as the program's template asks.
Qt::WindowFlags WindowFlags(const DialogResource& resource)
{
    Qt::WindowFlags flags = (resource.exStyle & WS_EX_APPWINDOW) ? Qt::Window : Qt::Dialog;
    flags |= Qt::CustomizeWindowHint;
    if ((resource.style & WS_CAPTION) == WS_CAPTION)
        flags |= Qt::WindowTitleHint;
    if (resource.style & WS_SYSMENU)
        flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    return flags;
}

// The control for a template item's window class; nullptr for a class this layer lacks.
QWidget* CreateControl(const DialogItemResource& item, QWidget* parent)
{
    if (item.windowClass && strcasecmp(item.windowClass, "SysTreeView32") == 0)
        return new CTreeView(parent, item.style);
    if (QWidget* control = CreateStandardControl(item.windowClass, item.style, item.title, parent))
        return control;
    qWarning("dialog template: no control of the window class \"%s\"", item.windowClass ? item.windowClass : "");
    return nullptr;
}

} // namespace

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : m_nIDTemplate(nIDTemplate), m_pParentWnd(pParentWnd)
{
}

BOOL CDialog::CreateFromTemplate(const DialogResource& resource)
{
    // The owner: the given parent, else the application's main window, if it is another one
    // that has a window of its own.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* ownerWidget = owner && owner != this ? owner->m_hWnd : nullptr;
    auto* window = new CDialogWindow(ownerWidget, WindowFlags(resource));
    if (!Attach(window)) {
        delete window;
        return FALSE;
    }
    window->setWindowTitle(AfxDisplayString(resource.caption ? resource.caption : ""));

    QScreen* screen = ownerWidget ? ownerWidget->screen() : QGuiApplication::primaryScreen();
    DialogFont font = (resource.style & DS_SETFONT) ? MakeDialogFont(resource, screen)
                                                     : DialogBaseUnits(QApplication::font());
    window->setFont(font.font);
    m_baseX = font.baseX;
    m_baseY = font.baseY;

    window->resize(MulDiv(resource.cx, m_baseX, 4), MulDiv(resource.cy, m_baseY, 8));
    // A template at (0, 0) leaves the place to the platform, which centres the dialog in the
    // work area when it is first shown; any other position counts from the work area's corner.
    if (resource.x || resource.y) {
        const QRect area = screen ? screen->availableGeometry() : QRect();
        window->move(area.left() + MulDiv(resource.x, m_baseX, 4), area.top() + MulDiv(resource.y, m_baseY, 8));
    }

    for (UINT i = 0; i < resource.itemCount; ++i) {
        const DialogItemResource& item = resource.items[i];
        QWidget* control = CreateControl(item, window);
        if (!control)
            continue;
        CWndLink::SetControlId(control, static_cast<int>(item.id));
        control->setGeometry(MulDiv(item.x, m_baseX, 4), MulDiv(item.y, m_baseY, 8), MulDiv(item.cx, m_baseX, 4),
                             MulDiv(item.cy, m_baseY, 8));
        control->setFocusPolicy((item.style & WS_TABSTOP) ? Qt::StrongFocus : Qt::ClickFocus);
        control->setVisible((item.style & WS_VISIBLE) != 0);
    }

    // A new window learns its size at once, before any control is bound to a member.
    window->SendSize();
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    const DialogResource* resource = AfxFindDialogResource(m_nIDTemplate);
    if (!resource || m_hWnd || !CreateFromTemplate(*resource))
        return -1;
    m_nModalResult = -1;

    if (OnInitDialog() && m_hWnd) {
        for (QWidget* child : m_hWnd->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if ((child->focusPolicy() & Qt::TabFocus) && !child->isHidden() && child->isEnabled()) {
                child->setFocus(Qt::TabFocusReason);
                break;
            }
        }
    }
    // EndDialog in OnInitDialog ends the dialog before it is ever shown.
    if (m_nModalResult == -1 && m_hWnd)
        static_cast<QDialog*>(m_hWnd)->exec();
    const INT_PTR result = m_nModalResult;
    DestroyWindow();
    return result;
}

void CDialog::EndDialog(int nResult)
{
    m_nModalResult = nResult;
    if (auto* window = dynamic_cast<QDialog*>(m_hWnd))
        window->done(nResult);
}

BOOL CDialog::UpdateData(BOOL bSaveAndValidate)
{
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return TRUE;
}

void CDialog::MapDialogRect(LPRECT lpRect) const
{
    if (!m_hWnd)
        return;
    lpRect->left = MulDiv(lpRect->left, m_baseX, 4);
    lpRect->right = MulDiv(lpRect->right, m_baseX, 4);
    lpRect->top = MulDiv(lpRect->top, m_baseY, 8);
    lpRect->bottom = MulDiv(lpRect->bottom, m_baseY, 8);
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    CWinApp* app = AfxGetApp();
    return app ? app->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo) : FALSE;
}

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::DoDataExchange(CDataExchange*)
{
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

LRESULT CDialog::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The dialog's own answer to the close box: its Cancel command.
    if (message == WM_CLOSE) {
        SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<UINT>(IDCANCEL), 0), 0);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}
