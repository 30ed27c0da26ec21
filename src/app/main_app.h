#pragma once

// The application object: starts the program, creates the main window and
// ends the program when that window is gone.

#include "platform/app.h"

class CMainApp : public CWinApp {
public:
    CMainApp() = default;

    BOOL InitInstance() override;
    int ExitInstance() override;

protected:
    void OnAppAbout();

    DECLARE_MESSAGE_MAP()
};

extern CMainApp theApp;
