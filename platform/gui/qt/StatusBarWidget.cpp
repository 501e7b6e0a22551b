/*
 * Lays out and paints the row of panes. SetPanes measures each text once and stores its width.
 * PaneRect adds those widths up, and TextRect, painting and partial updates all start from it, so
 * they agree on where a pane is. SetPaneText swaps a text without measuring again.
 */
#include "platform/gui/qt/StatusBarWidget.h"

#include <QPainter>
#include <QSizeGrip>
#include <qdrawutil.h>

#include <algorithm>

namespace {

constexpr int g_margin = 2;    // around the row of panes, and between panes
constexpr int g_frame = 1;     // a pane's sunken edge
constexpr int g_paddingX = 3;  // between the edge and the text
constexpr int g_paddingY = 1;

} // namespace

CStatusBarWidget::CStatusBarWidget(QWidget* parent, bool sizeGrip, bool borderTop)
    : QWidget(parent), m_borderTop(borderTop)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Window);
    if (sizeGrip)
        m_grip = new QSizeGrip(this);
}

void CStatusBarWidget::SetPanes(const QList<QString>& texts)
{
    m_panes.clear();
    for (const QString& text : texts)
        m_panes.append(Pane{text, fontMetrics().horizontalAdvance(text)});
    update();
}

bool CStatusBarWidget::SetPaneText(int index, const QString& text, bool update)
{
    if (index < 0 || index >= PaneCount())
        return false;
    m_panes[index].text = text;
    if (update)
        this->update(PaneRect(index));
    return true;
}

QRect CStatusBarWidget::PaneRect(int index) const
{
    int x = g_margin;
    // Each earlier pane takes its text width, 8 for edges and padding, and a gap of 2. With widths
    // 50 and 30, pane 1 starts at 2 + 50 + 8 + 2 = 62 and is 38 wide. The index must be in range,
    // as SetPaneText checks first.
    for (int i = 0; i < index; ++i)
        x += m_panes.at(i).width + 2 * (g_frame + g_paddingX) + g_margin;
    const int height = fontMetrics().height() + 2 * (g_frame + g_paddingY);
    return QRect(x, TopBorder() + g_margin, m_panes.at(index).width + 2 * (g_frame + g_paddingX), height);
}

QRect CStatusBarWidget::TextRect(int index) const
{
    return PaneRect(index).adjusted(g_frame + g_paddingX, g_frame + g_paddingY, -(g_frame + g_paddingX),
                                    -(g_frame + g_paddingY));
}

int CStatusBarWidget::BarHeight() const
{
    const int panes = fontMetrics().height() + 2 * (g_frame + g_paddingY) + 2 * g_margin + TopBorder();
    // A font height of 16 gives 16 + 4 + 4 = 24, or 26 with the top border; a taller size grip
    // raises the result.
    return m_grip ? std::max(panes, m_grip->sizeHint().height() + TopBorder()) : panes;
}

void CStatusBarWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (m_borderTop) {
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawLine(0, 0, width() - 1, 0);
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(0, 1, width() - 1, 1);
    }
    painter.setPen(palette().color(QPalette::WindowText));
    for (int i = 0; i < PaneCount(); ++i) {
        qDrawShadePanel(&painter, PaneRect(i), palette(), true, g_frame);
        const QRect text = TextRect(i);
        // The clip cuts off a text wider than its pane. Without the restore it would also cut off
        // the next pane's frame.
        painter.save();
        painter.setClipRect(text);
        painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_panes.at(i).text);
        painter.restore();
    }
}

void CStatusBarWidget::resizeEvent(QResizeEvent*)
{
    if (m_grip) {
        const QSize grip = m_grip->sizeHint();
        // The grip is in no layout, so each resize must put it back in the bottom right corner.
        m_grip->setGeometry(width() - grip.width(), height() - grip.height(), grip.width(), grip.height());
    }
}
