#include "platform/app.h"
#include "platform/instance.h"
#include "platform/qt/command_line.h"
#include "platform/qt/icons.h"
#include "platform/qt/registry.h"

#include <QApplication>
#include <QFileInfo>
#include <QSessionManager>

#include <cstdio>
#include <cstdlib>

namespace qtbackend {

static bool g_loopRunning = false;
bool MessageLoopRunning() { return g_loopRunning; }

}

static CWinApp*& CurrentApp()
{
    static CWinApp* app = nullptr;
    return app;
}

static int& QuitCode()
{
    static int code = 0;
    return code;
}

BEGIN_MESSAGE_MAP(CWinApp, CCmdTarget)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
END_MESSAGE_MAP()

CWinApp::CWinApp(LPCSTR appName)
    : m_pszAppName(appName)
{
    CurrentApp() = this;
}

CWinApp::~CWinApp()
{
    if (CurrentApp() == this)
        CurrentApp() = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return QuitCode(); }

int CWinApp::Run()
{
    qtbackend::g_loopRunning = true;
    QuitCode() = QApplication::exec();
    qtbackend::g_loopRunning = false;
    return ExitInstance();
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd)
        SendMessage(m_pMainWnd->m_hWnd, WM_CLOSE, 0, 0);
}

CWinApp* AfxGetApp() { return CurrentApp(); }

HINSTANCE AfxGetInstanceHandle() { return 1; }

CWnd* AfxGetMainWnd()
{
    CWinApp* app = CurrentApp();
    return app ? app->m_pMainWnd : nullptr;
}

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
        std::fprintf(stderr, "linkweir: cannot start on the Qt platform %s: %s\n", qPrintable(ChosenPlatform()),
            qPrintable(why.simplified()));
        std::fflush(stderr);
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

int RunApplication(CWinApp& app, const ResourceScript& resources, int argc, char** argv)
{
    UseResources(resources);
    if (std::optional<int> answered = qtbackend::AnswerCommandLine(argc, argv))
        return *answered;
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    const char* display = std::getenv("DISPLAY");
    const char* waylandDisplay = std::getenv("WAYLAND_DISPLAY");
    if (!platform || !*platform) {
        if ((!display || !*display) && (!waylandDisplay || !*waylandDisplay)) {
            std::fprintf(stderr, "linkweir: no display available; run it inside an X11 or Wayland desktop session (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
            return 1;
        }
        // Where there is an X server (XWayland too) the window stays on X11:
        // only there can it centre itself and come forward when started
        // again. The clipboard is watched apart from the window's platform.
        qputenv("QT_QPA_PLATFORM", display && *display ? "xcb" : "wayland");
    }

    g_starting = true;
    QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
    QApplication application(argc, argv);
    qInstallMessageHandler(previous);
    g_starting = false;
    application.setQuitOnLastWindowClosed(false);
    // Every window shows the program's icon from its first appearance; the
    // desktop finds the menu entry, and with it the icon, by the file's name.
    application.setWindowIcon(qtbackend::ProgramIconSet());
    application.setDesktopFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName());

    app.m_nCmdShow = SW_SHOWNORMAL;
    if (!app.m_pszAppName) {
        static CString title;
        title = LoadString(AFX_IDS_APP_TITLE);
        app.m_pszAppName = title.c_str();
    }
    application.setApplicationName(QString::fromUtf8(app.m_pszAppName));

#ifndef QT_NO_SESSIONMANAGER
    // The desktop asks before it ends the session; a main window that answers
    // FALSE keeps it going where the desktop lets the user be asked at all.
    QObject::connect(&application, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
        CWnd* main = AfxGetMainWnd();
        if (!main || !main->m_hWnd || !manager.allowsInteraction())
            return;
        if (!SendMessage(main->m_hWnd, WM_QUERYENDSESSION, 0, 0))
            manager.cancel();
    });
#endif

    RunningCopy runningCopy(app.m_pszAppName);
    app.m_hPrevInstance = runningCopy.Claim() ? 0 : 1;
    if (!app.InitInstance())
        return app.ExitInstance();
    return app.Run();
}
