#include "window/main_dlg.h"

#include "output/bookmark_block.h"
#include "output/file_history.h"
#include "platform/file.h"

#include <vector>

namespace {

// Appends `block` in one write, so that another program appending to the
// file at the same time cannot land inside it, and has it on the disk before
// the caller forgets the entries. Closes the file either way. On any failure
// the file is cut back to the length it had, so no part of the block stays.
bool AppendBlock(HFILE file, const CString& block, const CString& fileName)
{
    long before = _llseek(file, 0, 2);
    long size = block.GetLength();
    bool written = before >= 0 && _lwrite(file, block, static_cast<size_t>(size)) == size && _lflush(file);
    if (!written) {
        if (before >= 0)
            _lchsize(file, before);
        _lclose(file);
        return false;
    }
    if (_lclose(file) == 0)
        return true;

    OFSTRUCT info;
    HFILE again = OpenFile(fileName, &info, OF_READWRITE);
    if (again != HFILE_ERROR) {
        _lchsize(again, before);
        _lclose(again);
    }
    return false;
}

} // namespace

void CMainDlg::OnOK() { SaveToFile(); }

void CMainDlg::SaveToFile()
{
    UpdateData(TRUE);
    if (m_strFile.IsEmpty()) {
        ChooseFile();
        if (m_strFile.IsEmpty()) {
            AppMessage("No File Selected.\nPlease select one.");
            return;
        }
    }
    m_pHistory->Add(m_strFile);

    // Every write goes to the end of the file; creating never shortens a
    // file that appeared in the meantime.
    OFSTRUCT info;
    HFILE file = OpenFile(m_strFile, &info, OF_READWRITE | OF_APPEND);
    if (file == HFILE_ERROR)
        file = OpenFile(m_strFile, &info, OF_CREATE | OF_APPEND);
    if (file == HFILE_ERROR) {
        AppMessage("File Open Error");
        return;
    }

    // Read only now, so that entries caught while the chooser was open are
    // saved with the rest.
    std::vector<CString> entries;
    int count = m_listUrls.GetCount();
    entries.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        CString entry;
        m_listUrls.GetText(i, entry);
        entries.push_back(std::move(entry));
    }
    if (!AppendBlock(file, BookmarkBlock(entries), m_strFile)) {
        AppMessage("File Write Error");
        return;
    }

    m_bSaved = TRUE;
    m_listUrls.ResetContent();
    m_strDesc.Empty();
    UpdateData(FALSE);
}
