#include "entries/entry_text.h"
#include "entries/list_record.h"
#include "window/main_dlg.h"

// Selecting, describing and deleting entries.

void CMainDlg::OnSelchangeUrlList()
{
    UpdateData(TRUE);
    CString entry;
    int selected = m_listUrls.GetCurSel();
    if (selected != LB_ERR)
        m_listUrls.GetText(selected, entry);
    if (ExtractDescription(entry, m_strDesc) == 0)
        m_strDesc.Empty();
    UpdateData(FALSE);
}

void CMainDlg::OnUpdateDesc()
{
    UpdateData(TRUE);
    // Enter lands here too; a box the user has not touched means nothing to do.
    if (!m_editDesc.GetModify())
        return;
    int selected = m_listUrls.GetCurSel();
    if (selected == LB_ERR) {
        WindowMessage("Please Select an URL to Describe.");
        return;
    }

    CString entry;
    m_listUrls.GetText(selected, entry);
    const CString before = entry;
    if (AttachDescription(entry, m_strDesc) == 0)
        m_strDesc.Empty();

    // Deleting first keeps a full list able to take the rewritten entry. Should
    // the list still refuse it, the old text goes back, so the entry is never lost.
    m_listUrls.DeleteString(selected);
    int kept = m_listUrls.InsertString(selected, entry);
    const CString& now = kept < 0 ? before : entry;
    if (kept < 0)
        kept = m_listUrls.InsertString(selected, before);
    CListChange change;
    change.Delete(selected);
    if (kept >= 0)
        change.Insert(kept, now.view());
    m_pListRecord->Write(change);

    UpdateData(FALSE);
    m_listUrls.SetCurSel(kept);
    m_listUrls.SetFocus();
}

void CMainDlg::OnDblclkUrlList()
{
    m_editDesc.SetFocus();
}

void CMainDlg::OnDelete()
{
    UpdateData(TRUE);
    int selected = m_listUrls.GetCurSel();
    if (selected == LB_ERR) {
        WindowMessage("Please Select an URL to Delete.");
        return;
    }
    if (m_listUrls.DeleteString(selected) != LB_ERR) {
        CListChange change;
        change.Delete(selected);
        m_pListRecord->Write(change);
    }
    // The entry that moved up into its place; none when the last one went.
    m_listUrls.SetCurSel(selected);
    m_listUrls.SetFocus();
}
