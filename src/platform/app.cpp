#include "platform/app.h"

#include "platform/toolkit.h"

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
    // An older object destroyed late must not unregister a newer one.
    if (CurrentApp() == this)
        CurrentApp() = nullptr;
}

BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance() { return QuitCode(); }

int CWinApp::Run()
{
    // Stored first, because the default ExitInstance reads it back.
    QuitCode() = toolkit::RunMessageLoop();
    return ExitInstance();
}

void PostQuitMessage(int exitCode)
{
    // Like a posted WM_QUIT: the loop ends once what waits before it is done.
    // With nowhere to post to, it ends at once rather than never.
    if (!toolkit::Post([exitCode] { toolkit::EndMessageLoop(exitCode); }))
        toolkit::EndMessageLoop(exitCode);
}

void CWinApp::OnAppExit()
{
    // Without a main window the command does nothing.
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
