/*
 * Puts the record's recovered entries back into the list box and holds the notes about them until
 * the main window can show them.
 */
#include "entries/list_record.h"
#include "window/main_dlg.h"

#include <string>

void CMainDlg::RestoreList()
{
    CListRecord::Recovered recovered = m_pListRecord->Recover();
    m_restoreNotes = std::move(recovered.notes);
    // Placed where they stood, not sorted again: the order is the list's as it was.
    int back = 0;
    for (const std::string& entry : recovered.entries)
        if (m_listUrls.InsertString(-1, entry.c_str()) >= 0)
            ++back;
    if (back == 0)
        return;
    // Makes ConfirmDiscard ask before these entries are dropped on exit.
    m_bSaved = FALSE;
    m_restoreNotes.insert(m_restoreNotes.begin(),
        back == 1 ? std::string("1 unsaved URL came back.") : std::to_string(back) + " unsaved URL's came back.");
}

void CMainDlg::ReportRestoredList()
{
    // Emptied before the first box opens, so a message handled meanwhile cannot show the notes
    // twice.
    std::vector<std::string> notes = std::move(m_restoreNotes);
    m_restoreNotes.clear();
    for (const std::string& note : notes)
        AppMessage(note.c_str());
}
