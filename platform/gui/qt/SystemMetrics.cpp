/*
 * Answers the scroll bar width from the Qt style, other metrics with 0.
 */
#include "platform/gui/WinUser.h"

#include <QApplication>
#include <QStyle>

int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXVSCROLL:
        return QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    default:
        return 0;
    }
}
