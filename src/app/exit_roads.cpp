#include "entries/list_record.h"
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
    if (ConfirmDiscard()) {
        // A clean end: what the user let go is not brought back.
        m_pListRecord->Remove();
        DestroyWindow();
    }
}

void CMainDlg::OnClose()
{
    if (ConfirmDiscard()) {
        m_pListRecord->Remove();
        DestroyWindow();
    }
}

// Asked once, before the session ends; the answer holds for its end.
BOOL CMainDlg::OnQueryEndSession() { return ConfirmDiscard(); }

// The user agreed to the end: the list goes with the session. When the
// session goes on after all, so does the program, with its list.
void CMainDlg::OnEndSession(BOOL bEnding)
{
    if (!bEnding)
        return;
    m_pListRecord->Remove();
    DestroyWindow();
}

void CMainDlg::OnNcDestroy()
{
    PostQuitMessage(0);
    CDialog::OnNcDestroy();
    // The last message of the window: nothing may touch the object after it.
    delete this;
}
