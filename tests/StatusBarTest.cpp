// The status bar: panes as wide as their first texts for good, longer texts cut at the pane's
// edge, and nothing drawn between the last pane and the size grip.
#include "driver/DialogDriver.h"

#include "platform/gui/Resources.h"
#include "platform/gui/StatusBar.h"
#include "platform/gui/qt/StatusBarWidget.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QSizeGrip>
#include <QWidget>

using namespace fixture;

namespace {

constexpr UINT IDS_FIRST = 9101;
constexpr UINT IDS_THIRD = 9103;
constexpr UINT IDS_MISSING = 9109;

const StringResource g_strings[] = {{IDS_FIRST, "Size: --- undef ---"}, {IDS_THIRD, "W"}};
const ResourceModule g_module = {nullptr, 0, g_strings, 2, nullptr, 0, nullptr, 0};
const CResourceRegistration g_registration(g_module);

// Every pixel of a that lies outside the rectangle is the same in b.
bool SameOutside(const QImage& a, const QImage& b, const QRect& inside)
{
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!inside.contains(x, y) && a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

TEST(StatusBar, PanesKeepTheWidthOfTheirFirstText)
{
    CWnd parent;
    parent.Attach(new QWidget);
    parent.m_hWnd->resize(500, 120);
    CStatusBar bar;
    ASSERT_TRUE(bar.CreateEx(&parent, SBARS_SIZEGRIP, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_BOTTOM | CBRS_BORDER_TOP,
                             AFX_IDW_STATUS_BAR));
    const UINT ids[] = {IDS_FIRST, IDS_MISSING, IDS_THIRD};
    EXPECT_FALSE(bar.SetIndicators(ids, 3)) << "an id without a string";
    parent.RepositionBars(AFX_IDW_CONTROLBAR_FIRST, AFX_IDW_CONTROLBAR_LAST, 0);

    CStatusBarWidget* widget = StatusBarOf(parent.m_hWnd);
    ASSERT_NE(widget, nullptr);
    EXPECT_EQ(widget->geometry(), QRect(0, 120 - widget->BarHeight(), 500, widget->BarHeight()));
    EXPECT_EQ(PaneTexts(parent.m_hWnd), (QStringList{"Size: --- undef ---", "", "W"}));
    const QFontMetrics metrics = widget->fontMetrics();
    EXPECT_EQ(widget->TextRect(0).width(), metrics.horizontalAdvance(QStringLiteral("Size: --- undef ---")));
    EXPECT_EQ(widget->TextRect(1).width(), 0);
    EXPECT_EQ(widget->TextRect(2).width(), metrics.horizontalAdvance(QStringLiteral("W")));
    EXPECT_LT(widget->PaneRect(0).right(), widget->PaneRect(1).left());
    EXPECT_LT(widget->PaneRect(1).right(), widget->PaneRect(2).left());
    const QRect panes[] = {widget->PaneRect(0), widget->PaneRect(1), widget->PaneRect(2)};

    const QImage before = widget->grab().toImage();
    EXPECT_TRUE(bar.SetPaneText(0, "Size: 1234567890, a text far longer than its pane"));
    EXPECT_TRUE(bar.SetPaneText(2, "caf\xE9"));
    EXPECT_EQ(PaneTexts(parent.m_hWnd),
              (QStringList{"Size: 1234567890, a text far longer than its pane", "", QString::fromUtf8("café")}));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(widget->PaneRect(i), panes[i]);
    const QImage after = widget->grab().toImage();
    EXPECT_NE(before, after);
    // Only the two panes' texts changed: the long one stops at its pane's edge.
    QImage masked = after;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (widget->TextRect(2).contains(x, y))
                masked.setPixel(x, y, before.pixel(x, y));
    EXPECT_TRUE(SameOutside(before, masked, widget->TextRect(0)));

    // From the last pane to the size grip, the bar is empty.
    const QColor empty = after.pixelColor(panes[2].right() + 3, panes[2].center().y());
    for (int x = panes[2].right() + 3; x < widget->SizeGrip()->geometry().left(); ++x)
        for (int y = panes[2].top(); y <= panes[2].bottom(); ++y)
            ASSERT_EQ(after.pixelColor(x, y), empty) << x << "," << y;

    EXPECT_FALSE(bar.SetPaneText(3, "x"));
    EXPECT_FALSE(bar.SetPaneText(-1, "x"));
}

} // namespace
