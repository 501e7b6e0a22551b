// The status bar on screen: fixed-width sunken panes from the left, then empty bar up to the
// optional size grip at the right end. Qt side only.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QSizeGrip;

class CStatusBarWidget : public QWidget {
public:
    CStatusBarWidget(QWidget* parent, bool sizeGrip, bool borderTop);

    // Sets the panes, each as wide as its text in the bar's font, for good.
    void SetPanes(const QList<QString>& texts);
    bool SetPaneText(int index, const QString& text, bool update);

    int PaneCount() const { return static_cast<int>(m_panes.size()); }
    QString PaneText(int index) const { return m_panes.at(index).text; }
    // The pane's sunken frame, and the part of it that shows text.
    QRect PaneRect(int index) const;
    QRect TextRect(int index) const;
    QSizeGrip* SizeGrip() const { return m_grip; }

    // The height the bar needs for a line of its font.
    int BarHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        QString text;
        int width;  // of the text area
    };

    int TopBorder() const { return m_borderTop ? 2 : 0; }

    QList<Pane> m_panes;
    QSizeGrip* m_grip = nullptr;
    bool m_borderTop;
};
