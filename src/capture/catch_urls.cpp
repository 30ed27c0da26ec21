#include "capture/address_line.h"
#include "entries/list_record.h"
#include "platform/text_digest.h"
#include "window/main_dlg.h"

#include <cstring>

void CMainDlg::CatchUrls(LPCSTR text) { CatchUrls(text, TextDigest::Of(text)); }

void CMainDlg::CatchUrls(LPCSTR text, std::uint64_t digest)
{
    // The text belongs to the clipboard: it is only read, never cut up.
    std::string_view copied(text, std::strlen(text));
    // Caught before a crash and put back with the list since.
    if (m_pListRecord->CaughtBeforeTheStart(digest))
        return;
    UpdateData(TRUE);
    m_bSaved = FALSE;

    // The entries of one copy go into the list's record together, and are
    // there before the program waits for anything: the box of a full list
    // too lets other messages in.
    CListChange change;
    auto record = [&] {
        if (change.IsEmpty())
            return;
        change.Caught(digest);
        m_pListRecord->Write(change);
        change = CListChange();
    };
    ForEachEntry(copied, [&](std::string_view entry) {
        int index = m_listUrls.AddString(entry);
        if (index == LB_ERR) {
            record();
            AppMessage("Too many URLS!");
            return false;
        }
        change.Insert(index, entry);
        if (m_bBeep)
            MessageBeep(static_cast<UINT>(-1));
        return true;
    });
    record();
}
