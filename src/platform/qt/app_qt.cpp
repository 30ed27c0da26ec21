// Start-up on Qt: the command line, the platform and display Qt is to use,
// the application object, and then the program's own start.

#include "platform/app.h"
#include "platform/complaints.h"
#include "platform/posix/standard_streams.h"
#include "platform/qt/icons.h"
#include "platform/qt/instance_qt.h"
#include "platform/start_up.h"

#include <QApplication>
#include <QEvent>
#include <QFileInfo>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include <sys/stat.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

static bool g_starting = false;
static QString g_firstStartupComplaint; // Qt's own first word on why its platform did not come up

// The platform Qt was asked for and the display it was to reach.
static QString ChosenPlatform()
{
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    auto variable = [](const char* name) {
        return QLatin1String(name) + u'=' + (qEnvironmentVariableIsSet(name) ? qEnvironmentVariable(name) : QStringLiteral("(unset)"));
    };
    QString described = u'"' + platform + u'"';
    if (platform.startsWith(QLatin1String("xcb")))
        described += QLatin1String(" (X11, ") + variable("DISPLAY") + u')';
    else if (platform.startsWith(QLatin1String("wayland")))
        described += QLatin1String(" (") + variable("WAYLAND_DISPLAY") + u')';
    return described;
}

static void StartupMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && g_starting) {
        // Qt gives up when its platform cannot start; say which one and why
        // in one line instead of aborting with a core dump.
        QString why = g_firstStartupComplaint.isEmpty() ? message.section(u'\n', 0, 0) : g_firstStartupComplaint;
        Complain("cannot start on the Qt platform %s: %s", qPrintable(ChosenPlatform()), qPrintable(why.simplified()));
        std::_Exit(1);
    }
    bool aboutTheDisplay = (context.category && QLatin1String(context.category).startsWith(QLatin1String("qt.qpa")))
        || message.contains(QLatin1String("display")) || message.contains(QLatin1String("platform plugin"));
    if (g_starting && aboutTheDisplay) {
        if (g_firstStartupComplaint.isEmpty())
            g_firstStartupComplaint = message;
        return;
    }
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

// Once running, Qt says the display is gone (the X server or the Wayland
// compositor died) in a line or two of its own, then ends the program
// (X11: a fatal message; Wayland: exit(1), whose teardown of its platform
// can hang). The program says so in its one line instead, and ends there,
// leaving nothing where later copies look for it; what the window keeps is
// kept as after any sudden end.
static QtMessageHandler g_qtHandler = nullptr;

static void RunningMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith(QLatin1String("The X11 connection broke"))
        || message.startsWith(QLatin1String("The Wayland connection broke"))) {
        // Qt's Wayland platform says so from its event thread and the main
        // thread at once: the first to come ends the process.
        static std::mutex ending;
        ending.lock();
        Complain("the display went away (%s): %s", qPrintable(ChosenPlatform()),
            qPrintable(message.section(u'.', 0, 0).simplified()));
        qtbackend::StopAnsweringNow();
        std::fflush(nullptr);
        std::_Exit(1);
    }
    if (g_qtHandler)
        g_qtHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

namespace {

// Qt 6.4's Wayland platform can deadlock while the application object tears
// it down: its event thread waits in wl_display_read_events for a reader that
// never reads, and the destructor waits for that thread. Nothing of the
// program's is left to end by then (the running-copy lock and every window
// are gone), so on Wayland the process ends before that teardown.
class WaylandExit {
public:
    int With(int code)
    {
        m_code = code;
        return code;
    }

    ~WaylandExit()
    {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            return;
#if defined(__SANITIZE_ADDRESS__)
        __lsan_do_leak_check();
#endif
        std::fflush(nullptr);
        std::_Exit(m_code);
    }

private:
    int m_code = 0;
};

// The application's quit, as the session manager's "die" sends it. After
// the user agreed to the end, the main window hears WM_ENDSESSION; where
// the user could not be asked, the program ends as it stands, and what it
// keeps comes back at the next start.
class SessionEnd : public QObject {
public:
    enum class Answer { None, Agreed, NotAsked };

    explicit SessionEnd(Answer& answer) : m_answer(answer) { }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != QCoreApplication::instance() || event->type() != QEvent::Quit || m_answer == Answer::None)
            return false;
        Answer answer = m_answer;
        m_answer = Answer::None;
        CWnd* main = AfxGetMainWnd();
        if (answer == Answer::Agreed && main && main->m_hWnd)
            SendMessage(main->m_hWnd, WM_ENDSESSION, TRUE, 0);
        else
            PostQuitMessage(0);
        return true;
    }

private:
    Answer& m_answer;
};

}

// Without a session bus named, the D-Bus libraries Qt and its themes use
// start one of their own on the X display (dbus-launch and a dbus-daemon),
// which outlive the program. The user's bus at its usual place is named
// instead; where there is none, no bus is used.
static void AvoidBusAutolaunch()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat status {};
    if (!runtime.isEmpty() && stat((runtime + "/bus").constData(), &status) == 0 && S_ISSOCK(status.st_mode))
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + runtime + "/bus");
    else
        qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

int RunApplication(CWinApp& app, const ResourceScript& resources, int argc, char** argv)
{
    CommandLineRules rules;
    rules.sessionOption = true;
    if (std::optional<CommandLineAnswer> answer = BeginStartUp(resources, argc, argv, rules))
        return SayOnStandardStreams(*answer);
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (!platform || !*platform) {
        if ((!display || !*display) && (!waylandDisplay || !*waylandDisplay)) {
            Complain("no display available; run it inside an X11 or Wayland desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)");
            return 1;
        }
        // Where there is an X server (XWayland too) the window stays on X11:
        // only there can it centre itself and come forward when started
        // again. The clipboard is watched apart from the window's platform.
        qputenv("QT_QPA_PLATFORM", display && *display ? "xcb" : "wayland");
    }

    AvoidBusAutolaunch();

    g_starting = true;
    QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    g_qtHandler = qInstallMessageHandler(RunningMessageHandler);
    g_starting = false;
    application.setQuitOnLastWindowClosed(false);
    // Every window shows the program's icon from its first appearance; the
    // desktop finds the menu entry, and with it the icon, by the file's name.
    application.setWindowIcon(qtbackend::ProgramIconSet());
    application.setDesktopFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    application.setApplicationName(QString::fromUtf8(SettleApplicationTitle(app)));

#ifndef QT_NO_SESSIONMANAGER
    // The desktop asks before it ends the session; a main window that answers
    // FALSE keeps it going where the desktop lets the user be asked at all.
    // A TRUE holds for the session's end: when the session manager then
    // tells the program to go, the window hears that the session ends
    // instead of being closed, which would ask a second time.
    static SessionEnd::Answer answer = SessionEnd::Answer::None;
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        answer = SessionEnd::Answer::None;
        CWnd* main = AfxGetMainWnd();
        if (!main || !main->m_hWnd)
            return;
        if (!manager.allowsInteraction())
            answer = SessionEnd::Answer::NotAsked;
        else if (SendMessage(main->m_hWnd, WM_QUERYENDSESSION, 0, 0))
            answer = SessionEnd::Answer::Agreed;
        else
            manager.cancel();
    });
    SessionEnd sessionEnd(answer);
    application.installEventFilter(&sessionEnd);
#endif

    WaylandExit waylandExit; // destroyed after everything below, before the application object
    // The window stays as the desktop places it: Linux has no show command
    // to start with.
    return waylandExit.With(RunApplicationObject(app, SW_SHOWNORMAL));
}
