// The tie between a widget and the class-library object attached to it: a child object of the
// widget, so that it goes with the widget and tells the object its window is gone. The widget
// also keeps its control id here. Qt side only.
#pragma once

#include <QObject>

class CWnd;
class QWidget;

class CWndLink : public QObject {
public:
    CWndLink(QWidget* widget, CWnd* wnd);
    ~CWndLink() override;

    static CWnd* WndOf(const QWidget* widget);

    static void SetControlId(QWidget* widget, int id);
    static int ControlId(const QWidget* widget);

private:
    CWnd* m_wnd;
};
