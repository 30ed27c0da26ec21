#include "platform/app.h"
#include "window/main_dlg.h"

BOOL CMainDlg::ConfirmDiscard() { return TRUE; }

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

BOOL CMainDlg::OnQueryEndSession() { return ConfirmDiscard(); }

void CMainDlg::OnNcDestroy()
{
    PostQuitMessage(0);
    CDialog::OnNcDestroy();
    delete this;
}
