#include "window/main_dlg.h"

#include "platform/file_dialog.h"
#include "platform/resources.h"
#include "window/resource_ids.h"

#include <climits>
#include <cstring>

void CMainDlg::ChooseFile()
{
    UpdateData(TRUE);

    // Room for any path the system accepts: a chosen name is never cut.
    char fileName[PATH_MAX] = "";
    char fileTitle[256] = "";
    char filter[256];
    const char initialDir[] = "";

    if (LoadString(IDS_FILE_FILTER, filter, sizeof filter) <= 0) {
        AppMessage("Memory error");
        return;
    }
    // The filter's last character separates its parts; each becomes a NUL,
    // so the text turns into (shown name, pattern) pairs ended by an empty string.
    size_t length = std::strlen(filter);
    char separator = filter[length - 1];
    for (size_t i = 0; i < length; ++i) {
        if (filter[i] == separator)
            filter[i] = '\0';
    }

    OPENFILENAME ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = m_hWnd;
    ofn.lpstrFilter = filter;
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = fileName;
    ofn.nMaxFile = sizeof fileName;
    ofn.lpstrFileTitle = fileTitle;
    ofn.nMaxFileTitle = sizeof fileTitle;
    ofn.lpstrInitialDir = initialDir;
    ofn.Flags = OFN_CREATEPROMPT | OFN_NOREADONLYRETURN;

    if (GetOpenFileName(&ofn))
        m_strFile = fileName;
    UpdateData(FALSE);
}
