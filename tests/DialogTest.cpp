// Dialogs from templates: the window and controls the template gives, in pixels through the
// dialog font's base units, the order OnInitDialog and the first size come in, and where the
// window first shows.
#include "driver/DialogDriver.h"

#include "platform/gui/CommCtrl.h"
#include "platform/gui/Dialog.h"
#include "platform/gui/Rect.h"
#include "platform/gui/Resources.h"
#include "platform/gui/qt/DialogFont.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontInfo>
#include <QScreen>
#include <QTreeView>

#include <string>

using namespace fixture;

namespace {

constexpr UINT IDD_CLASSIC = 9001;
constexpr UINT IDD_FACE = 9002;

const DialogItemResource g_items[] = {
    {0, 0, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS, 10, 20, 100, 50, 500, "SysTreeView32", ""},
};

const DialogResource g_dialogs[] = {
    {IDD_CLASSIC, 0, WS_EX_APPWINDOW, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT, 0, 0, 160, 90,
     nullptr, nullptr, "Classic", 8, FW_NORMAL, 0, DEFAULT_CHARSET, "MS Sans Serif", g_items, 1},
    {IDD_FACE, 0, 0, WS_POPUP | WS_CAPTION | DS_SETFONT, 0, 0, 100, 40, nullptr, nullptr, "Face", 10, 700, 0,
     DEFAULT_CHARSET, "DejaVu Sans", nullptr, 0},
};

const ResourceModule g_module = {g_dialogs, 2, nullptr, 0, nullptr, 0, nullptr, 0};
const CResourceRegistration g_registration(g_module);

class CTestDialog : public CDialog {
public:
    explicit CTestDialog(UINT id) : CDialog(id) {}

    std::string m_log;
    int m_endInInit = 0;

protected:
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        HWND tree = nullptr;
        GetDlgItem(500, &tree);
        m_log += std::string("init ") + (m_hWnd->isVisible() ? "shown" : "hidden") + (tree ? " with control;" : ";");
        if (m_endInInit)
            EndDialog(m_endInInit);
        return TRUE;
    }
    void OnSize(UINT, int cx, int cy) { m_log += "size " + std::to_string(cx) + "x" + std::to_string(cy) + ";"; }

    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestDialog, CDialog)
    ON_WM_SIZE()
END_MESSAGE_MAP()

// The classic face is missing here, so the system's sans-serif stands in, at the height the
// classic face has at 8 points (13 pixels at 96 DPI), and the dialog units follow its metrics.
TEST(Dialog, BuiltFromItsTemplate)
{
    CTestDialog dialog(IDD_CLASSIC);
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        const qreal dpi = window->screen()->logicalDotsPerInchY();
        CRect units(0, 0, 4, 8);
        dialog.MapDialogRect(units);
        EXPECT_EQ(units.bottom, qRound(13 * dpi / 96));
        const DialogFont metrics = DialogBaseUnits(window->font());
        EXPECT_EQ(units.right, metrics.baseX);
        EXPECT_EQ(units.bottom, metrics.baseY);
        EXPECT_EQ(QFontInfo(window->font()).family(), QFontInfo(QFont(QStringLiteral("Sans Serif"))).family());

        EXPECT_EQ(window->size(), QSize(MulDiv(160, units.right, 4), MulDiv(90, units.bottom, 8)));
        QTreeView* tree = TreeViewOf(window);
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(tree->geometry(), QRect(MulDiv(10, units.right, 4), MulDiv(20, units.bottom, 8),
                                          MulDiv(100, units.right, 4), MulDiv(50, units.bottom, 8)));
        EXPECT_EQ(tree->font(), window->font());
        EXPECT_EQ(QApplication::focusWidget(), tree);

        EXPECT_EQ(window->windowTitle(), "Classic");
        const Qt::WindowFlags flags = window->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Window);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_NE(window->minimumSize(), window->maximumSize());

        // First shown in the middle of the work area.
        EXPECT_LE((window->frameGeometry().center() - window->screen()->availableGeometry().center()).manhattanLength(), 2);
    });
    EXPECT_TRUE(run.shown);
    EXPECT_EQ(run.result, IDCANCEL);
}

// A face the system has is taken as it is, at the template's size and weight; a template that is
// no application window and has no system menu gives a dialog window without a close box.
TEST(Dialog, AFaceTheSystemHasAndNoSystemMenu)
{
    CTestDialog dialog(IDD_FACE);
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        EXPECT_EQ(QFontInfo(window->font()).family(), "DejaVu Sans");
        EXPECT_EQ(window->font().pointSize(), 10);
        EXPECT_EQ(window->font().weight(), QFont::Bold);
        EXPECT_EQ(window->windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    });
}

// A new window learns its size first; OnInitDialog runs with the controls there and the
// window not shown yet; showing it is no change of size; a resize is.
TEST(Dialog, SizeThenInitThenShow)
{
    CTestDialog dialog(IDD_CLASSIC);
    std::string atShow, templateSize;
    RunDialog(dialog, OpenFileAnswer::Cancel(), [&](QWidget* window) {
        atShow = dialog.m_log;
        templateSize = std::to_string(window->width()) + "x" + std::to_string(window->height());
        ASSERT_TRUE(ResizeClient(window, 333, 222));
    });
    EXPECT_EQ(atShow, "size " + templateSize + ";init hidden with control;");
    EXPECT_EQ(dialog.m_log, atShow + "size 333x222;");
}

TEST(Dialog, EndDialogInOnInitDialogNeverShowsTheWindow)
{
    CTestDialog dialog(IDD_CLASSIC);
    dialog.m_endInInit = 42;
    const DialogRun run = RunDialog(dialog, OpenFileAnswer::Cancel(), nullptr, 3000, Expect::NoWindow);
    EXPECT_EQ(run.result, 42);
    EXPECT_FALSE(run.shown);
    EXPECT_FALSE(run.timedOut);
    EXPECT_EQ(dialog.GetSafeHwnd(), nullptr);
}

TEST(Dialog, NoTemplateNoWindow)
{
    CTestDialog dialog(9999);
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_EQ(dialog.m_log, "");
}

} // namespace
