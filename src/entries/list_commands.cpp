#include "window/main_dlg.h"

// Selecting, describing and deleting entries.

void CMainDlg::OnSelchangeUrlList() { }

void CMainDlg::OnUpdateDesc() { }

void CMainDlg::OnDblclkUrlList() { }

void CMainDlg::OnDelete() { }
