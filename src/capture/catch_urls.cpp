#include "capture/address_line.h"
#include "window/main_dlg.h"

#include <cstring>

void CMainDlg::CatchUrls(LPCSTR text)
{
    // The text belongs to the clipboard: it is only read, never cut up.
    std::string_view copied(text, std::strlen(text));
    UpdateData(TRUE);
    m_bSaved = FALSE;

    ForEachEntry(copied, [&](std::string_view entry) {
        if (m_listUrls.AddString(entry) == LB_ERR) {
            AppMessage("Too many URLS!");
            return false;
        }
        if (m_bBeep)
            MessageBeep(static_cast<UINT>(-1));
        return true;
    });
}
