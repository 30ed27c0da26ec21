// The main window's share of the file history: made with the window,
// filled once the window's controls exist, deleted with the window.

#include "window/main_dlg.h"

#include "output/file_history.h"

void CMainDlg::CreateFileHistory() { m_pHistory = new CFileHistory("linkweir.ini", "dirs", &m_comboFile, 8); }

void CMainDlg::LoadFileHistory() { m_pHistory->Load(); }

void CMainDlg::DeleteFileHistory() { delete m_pHistory; }
