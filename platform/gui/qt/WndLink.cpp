/*
 * Keeps the object's address and the control id as dynamic properties of the widget, so both
 * lookups need only the widget itself.
 */
#include "platform/gui/qt/WndLink.h"

#include "platform/gui/Wnd.h"

#include <QVariant>
#include <QWidget>

namespace {

constexpr char g_wndProperty[] = "kivrelWnd";
constexpr char g_idProperty[] = "kivrelControlId";

} // namespace

CWndLink::CWndLink(QWidget* widget, CWnd* wnd) : QObject(widget), m_wnd(wnd)
{
    widget->setProperty(g_wndProperty, QVariant::fromValue(reinterpret_cast<quintptr>(wnd)));
}

CWndLink::~CWndLink()
{
    // Runs while the widget is being destroyed, so the object must not use the widget as a whole
    // one here.
    if (m_wnd)
        m_wnd->OnWindowGone();
}

CWnd* CWndLink::WndOf(const QWidget* widget)
{
    const QVariant value = widget->property(g_wndProperty);
    return value.isValid() ? reinterpret_cast<CWnd*>(value.value<quintptr>()) : nullptr;
}

void CWndLink::SetControlId(QWidget* widget, int id)
{
    widget->setProperty(g_idProperty, id);
}

int CWndLink::ControlId(const QWidget* widget)
{
    // An id never set gives an invalid variant, which reads as 0.
    return widget->property(g_idProperty).toInt();
}
