#pragma once

// The application object and its message loop.

#include "platform/resources.h"
#include "platform/window.h"

class CWinApp : public CCmdTarget {
public:
    explicit CWinApp(LPCSTR appName = nullptr);
    ~CWinApp() override;

    virtual BOOL InitInstance();
    virtual int ExitInstance();
    // Runs the message loop until WM_QUIT; returns ExitInstance's result.
    virtual int Run();

    LPCSTR m_pszAppName = nullptr;
    // Non-zero when another copy of the program was already running.
    HWND m_hPrevInstance = 0;
    int m_nCmdShow = SW_SHOWNORMAL;
    CWnd* m_pMainWnd = nullptr;

protected:
    // Default handler of ID_APP_EXIT: asks the main window to close.
    void OnAppExit();

    DECLARE_MESSAGE_MAP()

private:
    CString m_appTitle;
};

constexpr UINT ID_APP_ABOUT = 0xE140;
constexpr UINT ID_APP_EXIT = 0xE141;

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// The program's one instance: there is a single copy of its code and
// resources per process.
HINSTANCE AfxGetInstanceHandle();

// Brings up the windowing system, runs `app` (InitInstance, the message
// loop, ExitInstance) and returns the exit code. Without a usable display it
// prints one line saying so and returns 1. --help and --version are answered
// before that, without a display, with status 0; an argument the program
// does not take gets one line and status 2 (a session manager's -session is
// taken, and left to Qt).
int RunApplication(CWinApp& app, const ResourceScript& resources, int argc, char** argv);
