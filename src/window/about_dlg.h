#pragma once

// The About box: the program's icon, name and version, and an OK button.

#include "platform/dialog.h"

class CAboutDlg : public CDialog {
public:
    CAboutDlg();

protected:
    BOOL OnInitDialog() override;

    DECLARE_MESSAGE_MAP()
};
