#include "window/main_dlg.h"

void CMainDlg::ChooseFile() { }
