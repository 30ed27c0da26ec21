#include "app/main_app.h"

#include "app/show_message.h"
#include "app/three_d_look.h"
#include "window/about_dlg.h"
#include "window/main_dlg.h"

#include <new>

BEGIN_MESSAGE_MAP(CMainApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CMainApp theApp;

BOOL CMainApp::InitInstance()
{
    if (m_hPrevInstance) {
        // The running copy is found by its main window's caption.
        if (HWND running = FindWindow(nullptr, "Linkweir")) {
            SetFocus(running);
            ShowWindow(running, m_nCmdShow);
        } else {
            ShowMessage("Linkweir Initialization", "Cannot run more than one instance of Linkweir");
        }
        return FALSE;
    }

    Enable3d();
    auto* window = new (std::nothrow) CMainDlg(m_pMainWnd);
    if (!window || !window->GetSafeHwnd()) {
        // Without its window the program could only sit in its message loop
        // unseen, so a window the platform refused ends it like no memory.
        delete window;
        ShowMessage("Linkweir", "Can't create Linkweir - out of memory?");
        return FALSE;
    }
    window->ShowWindow(m_nCmdShow);
    m_pMainWnd = window;
    window->ReportRestoredList();
    return TRUE;
}

int CMainApp::ExitInstance()
{
    Disable3d();
    return CWinApp::ExitInstance();
}

void CMainApp::OnAppAbout()
{
    CAboutDlg aboutDlg;
    aboutDlg.DoModal();
}
