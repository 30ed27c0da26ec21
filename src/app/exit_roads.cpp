#include "window/main_dlg.h"

BOOL CMainDlg::ConfirmDiscard()
{
    if (m_bSaved)
        return TRUE;
    int answer = WindowMessage("Latest URL's not Saved.\nAre you sure you want to exit?", "Linkweir", MB_YESNO | MB_DEFBUTTON2);
    return answer == IDNO ? FALSE : TRUE;
}

void CMainDlg::OnCancel()
{
    if (ConfirmDiscard())
        DestroyWindow();
}

void CMainDlg::OnClose()
{
    if (ConfirmDiscard())
        DestroyWindow();
}

// The session ends without the program's help: nothing is destroyed or
// saved here.
BOOL CMainDlg::OnQueryEndSession() { return ConfirmDiscard(); }

void CMainDlg::OnNcDestroy()
{
    PostQuitMessage(0);
    CDialog::OnNcDestroy();
    // The last message of the window: nothing may touch the object after it.
    delete this;
}
