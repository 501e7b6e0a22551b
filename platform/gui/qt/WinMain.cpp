// The program entry: the platform runs the one application object the program defines. On a
// machine with no display the window cannot open; the program says so in one line and ends,
// instead of Qt's own report.
#include "platform/gui/WinApp.h"

#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* g_programName = "kivrel";
bool g_displayLost = false;
QList<QByteArray> g_heldMessages;

void NoDisplay()
{
    std::fprintf(stderr, "%s: no display to open the window on; kivrel-dump FILE... prints the chunk tree as text\n",
                 g_programName);
    std::fflush(stderr);
    std::_Exit(1);
}

// While Qt starts: its messages are held back, and its fatal one (no platform could start)
// ends the program with ours instead, when a display was what it could not reach.
void StartupMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("could not connect to display")) ||
        message.contains(QLatin1String("Failed to create wl_display")))
        g_displayLost = true;
    if (type != QtFatalMsg) {
        g_heldMessages.append(qFormatLogMessage(type, context, message).toLocal8Bit());
        return;
    }
    if (g_displayLost)
        NoDisplay();
    for (const QByteArray& held : g_heldMessages)
        std::fprintf(stderr, "%s\n", held.constData());
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    std::fflush(stderr);
    std::abort();
}

bool HasDisplay()
{
    auto set = [](const char* name) {
        const char* value = std::getenv(name);
        return value && *value;
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        g_programName = slash ? slash + 1 : argv[0];
    }
    if (!HasDisplay())
        NoDisplay();

    QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    for (const QByteArray& held : g_heldMessages)
        std::fprintf(stderr, "%s\n", held.constData());
    g_heldMessages.clear();
    // The application's life is InitInstance; windows closing do not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: the program has no application object\n", g_programName);
        return 1;
    }
    // The program's InitInstance runs its dialog and returns FALSE: the application ends.
    app->InitInstance();
    return app->ExitInstance();
}
