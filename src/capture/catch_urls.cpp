#include "capture/address_line.h"
#include "entries/list_record.h"
#include "entries/text_digest.h"
#include "window/main_dlg.h"

#include <cstring>
#include <deque>
#include <string>
#include <vector>

void CMainDlg::CatchUrls(LPCSTR text)
{
    // The text belongs to the clipboard: it is only read, never cut up.
    std::string_view copied(text, std::strlen(text));
    std::uint64_t digest = TextDigest::Of(copied);
    // Caught before a crash and put back with the list since.
    if (m_pListRecord->CaughtBeforeTheStart(digest))
        return;
    UpdateData(TRUE);
    m_bSaved = FALSE;

    // The copy's entries go into the list as one run, which sorts them
    // among themselves rather than searching the list for each. Most are
    // pieces of the copied text; those made anew ("mailto:" in front) are
    // kept here until the record has them.
    std::vector<std::string_view> entries;
    std::deque<std::string> made;
    ForEachEntry(copied, [&](std::string_view entry) {
        if (entry.data() < copied.data() || entry.data() >= copied.data() + copied.size())
            entry = made.emplace_back(entry);
        entries.push_back(entry);
        return true;
    });

    // The entries of one copy go into the list's record together, and are
    // there before the program waits for anything: the box of a full list
    // too lets other messages in.
    CListChange change;
    int added = m_listUrls.AddStrings(entries, [&](int index, std::string_view entry) {
        change.Insert(index, entry);
        if (m_bBeep)
            MessageBeep(static_cast<UINT>(-1));
    });
    if (!change.IsEmpty()) {
        change.Caught(digest);
        m_pListRecord->Write(change);
    }
    if (static_cast<size_t>(added) < entries.size())
        AppMessage("Too many URLS!");
}
