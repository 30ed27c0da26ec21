#include "app/main_app.h"

#include "window/main_dlg.h"

BEGIN_MESSAGE_MAP(CMainApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

CMainApp theApp;

BOOL CMainApp::InitInstance()
{
    auto* window = new CMainDlg(m_pMainWnd);
    window->ShowWindow(m_nCmdShow);
    m_pMainWnd = window;
    return TRUE;
}

int CMainApp::ExitInstance() { return CWinApp::ExitInstance(); }

void CMainApp::OnAppAbout() { }
