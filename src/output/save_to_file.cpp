#include "window/main_dlg.h"

void CMainDlg::OnOK() { SaveToFile(); }

void CMainDlg::SaveToFile() { }
