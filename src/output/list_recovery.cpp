// The list's record in the main window's life: made with the window, the
// list put back from it as the window is made, its faults told once the
// window can tell them, deleted with the window.

#include "window/main_dlg.h"

#include "entries/list_record.h"
#include "output/save_journal.h"

#include <string>

void CMainDlg::CreateListRecord()
{
    m_pListRecord = new CListRecord;
    m_pListRecord->DescribeListBy([this] { return m_listUrls.GetTextViews(); });
    // Told later, from the message loop: a fault may come in the middle of
    // a Save or a catch, which a box's own loop must not break into.
    m_pListRecord->NotifyFaultsTo([this] {
        if (m_hWnd)
            PostMessage(m_hWnd, WM_LISTRECORDFAULT, 0, 0);
    });
}

void CMainDlg::DeleteListRecord() { delete m_pListRecord; }

void CMainDlg::RestoreList()
{
    ListRecovery recovery = RecoverList(*m_pListRecord, [this](std::span<const std::string_view> entries) {
        // Placed where they stood, not sorted again: the order is the list's as it was.
        size_t back = 0;
        for (std::string_view entry : entries)
            if (m_listUrls.InsertString(-1, entry.data()) >= 0)
                ++back;
        return back;
    });
    m_restoreNotes = std::move(recovery.notes);
    if (recovery.back > 0)
        m_bSaved = FALSE;
}

void CMainDlg::ReportRestoredList()
{
    std::vector<std::string> notes = std::move(m_restoreNotes);
    m_restoreNotes.clear();
    for (const std::string& note : notes)
        AppMessage(note.c_str());
}

void CMainDlg::OnListRecordFault()
{
    if (std::optional<std::string> fault = m_pListRecord->TakeFault())
        AppMessage(fault->c_str());
}
