#include "platform/gui/FileDialog.h"

#include "platform/gui/WinApp.h"
#include "platform/gui/qt/TextConversion.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStringList>

namespace {

// "desc|patterns|desc|patterns||" as Qt's "desc (patterns)" filters. The platform's "*.*"
// matches every name, with a dot or without; Qt's would want a dot.
QStringList NameFilters(const CString& filter)
{
    const QStringList parts = AfxDisplayString(filter.View()).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        if (parts[i].isEmpty())
            break;
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& pattern : patterns) {
            pattern = pattern.trimmed();
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(parts[i] + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return filters;
}

} // namespace

CString AfxGetFileName(LPCTSTR lpszPathName)
{
    return CString(AfxAnsiString(QFileInfo(QFile::decodeName(lpszPathName ? lpszPathName : "")).fileName()));
}

CFileDialog::CFileDialog(BOOL, LPCTSTR, LPCTSTR, DWORD, LPCTSTR lpszFilter, CWnd* pParentWnd)
    : CDialog(0, pParentWnd), m_strFilter(lpszFilter)
{
}

INT_PTR CFileDialog::DoModal()
{
    // The owner is the given window or the application's main window; one not shown yet (a
    // dialog still in OnInitDialog) cannot hold another window over itself, so then there is none.
    CWnd* owner = m_pParentWnd ? m_pParentWnd : AfxGetMainWnd();
    QWidget* ownerWidget = owner && owner->m_hWnd && owner->m_hWnd->isVisible() ? owner->m_hWnd : nullptr;

    QFileDialog dialog(ownerWidget);
    // Qt's own dialog everywhere: it accepts a typed name of a file that does not exist, and it
    // behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDirectory(QDir::currentPath());
    const QStringList filters = NameFilters(m_strFilter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters.front());
    }

    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return IDCANCEL;
    const QString path = dialog.selectedFiles().front();
    m_strPathName = CString(QFile::encodeName(path).toStdString());
    m_strFileName = CString(AfxAnsiString(QFileInfo(path).fileName()));
    return IDOK;
}
