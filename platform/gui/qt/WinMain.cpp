// The program entry: the platform runs the one application object the program defines. On a
// machine with no display the window cannot open; the program says so in one line and ends,
// instead of Qt's own report. The threads the window needs are started first; where one cannot
// be started the program says so and ends, instead of waiting for good on work that no thread
// will ever do.
#include "platform/gui/WinApp.h"

#include <QAccessible>
#include <QApplication>
#include <QByteArray>
#include <QList>
#include <QSemaphore>
#include <QString>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const char* g_programName = "kivrel";
bool g_displayLost = false;
QList<QByteArray> g_heldMessages;

[[noreturn]] void NoThread(const QString& message)
{
    // Qt's words end with the system's reason in parentheses.
    const qsizetype open = message.lastIndexOf(QLatin1Char('('));
    const QString reason = open >= 0 ? message.mid(open + 1).chopped(message.endsWith(QLatin1Char(')')) ? 1 : 0)
                                     : message;
    std::fprintf(stderr, "%s: cannot start the threads the window needs: %s\n", g_programName, qPrintable(reason));
    std::fflush(stderr);
    std::_Exit(1);
}

// Qt says so when a thread cannot start, and goes on: what was handed to that thread then never
// happens, and whoever waits for it (the painter, a connection to the session bus) waits for
// good. Every thread the window needs is started before the window comes up, so this ends the
// program before anything is shown.
bool IsThreadFailure(const QString& message)
{
    return message.startsWith(QLatin1String("QThread::start: Thread creation error"));
}

[[noreturn]] void NoDisplay()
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
    if (IsThreadFailure(message))
        NoThread(message);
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

// Painting hands parts of its fills to Qt's shared thread pool and waits for them. One thread
// is all it gets, started now and kept for the program's life, so that no paint ever waits for a
// thread that could not be started.
void StartPaintThread()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    pool->setExpiryTimeout(-1);
    QSemaphore started;
    pool->start([&started] { started.release(); });
    started.acquire();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 0 && argv[0]) {
        const char* slash = std::strrchr(argv[0], '/');
        g_programName = slash ? slash + 1 : argv[0];
    }
    CWinApp* app = AfxGetApp();
    if (!app) {
        std::fprintf(stderr, "%s: the program has no application object\n", g_programName);
        return 1;
    }
    // What the command line asks for that needs no window (help, a usage error) is answered
    // before anything of the display.
    app->m_argc = argc;
    app->m_argv = argv;
    if (!app->InitApplication())
        return app->ExitInstance();
    if (!HasDisplay())
        NoDisplay();

    QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
    StartPaintThread();
    // The platform's connection starts its event reader here.
    QApplication application(argc, argv);
    // The accessibility bridge and its session-bus thread, which the first widget would start.
    QAccessible::isActive();
    qInstallMessageHandler(previous);
    for (const QByteArray& held : g_heldMessages)
        std::fprintf(stderr, "%s\n", held.constData());
    g_heldMessages.clear();
    // The application's life is InitInstance; windows closing do not end it.
    QApplication::setQuitOnLastWindowClosed(false);

    // The program's InitInstance runs its dialog and returns FALSE: the application ends.
    app->InitInstance();
    return app->ExitInstance();
}
