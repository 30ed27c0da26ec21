#include "window/main_dlg.h"

#include "output/bookmark_block.h"
#include "output/bookmark_file.h"
#include "output/file_history.h"
#include "entries/list_record.h"
#include "platform/file.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace {

// Where a save gathers the short pieces of its block.
constexpr size_t kBufferSize = 256 << 10;

// A control character (a tab pasted along with the name, say) in what the
// file box holds.
bool HoldsControlCharacter(const CString& name)
{
    std::string_view bytes = name.view();
    return std::any_of(bytes.begin(), bytes.end(), [](char c) {
        auto code = static_cast<unsigned char>(c);
        return (code >= 0x01 && code <= 0x1F) || code == 0x7F;
    });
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
    // Such a name is no file the user meant; refused as it stands, since the
    // full path made of it would hide it from the history's check.
    if (HoldsControlCharacter(m_strFile)) {
        AppMessage("File Open Error");
        return;
    }
    // Remembered as a full path, so that a start in another folder saves to
    // the same file.
    m_strFile = CString(FullPath(m_strFile));
    m_pHistory->Add(m_strFile);

    BookmarkFile file;
    if (!file.OpenExisting(m_strFile)) {
        AppMessage("File Open Error");
        return;
    }

    // Read only now, so that entries caught while the chooser was open are
    // saved with the rest; the bytes stay in the list until it is emptied.
    std::vector<std::string_view> entries = m_listUrls.GetTextViews();

    BookmarkBlock block(entries);
    size_t length = block.Length();
    std::unique_ptr<char[]> buffer(length == SIZE_MAX ? nullptr : new (std::nothrow) char[kBufferSize]);
    if (!buffer) {
        AppMessage("File Write Error");
        return;
    }
    std::span<char> work(buffer.get(), kBufferSize);

    // Where the block goes is in the list's record before its first byte
    // is in the file: a start after a crash then knows what is the Save's.
    // A file the Save makes is named there before it is made, so that one
    // a crash leaves empty goes again. Without the record the save is only
    // unguarded against a crash; the entries are safer in the file than in
    // the list.
    SaveMark mark;
    mark.fileName = m_strFile.view();
    mark.oldLength = file.OldLength();
    mark.blockLength = length;
    auto writeMark = [this](const SaveMark& written) {
        CListChange begun;
        begun.SaveBegun(written);
        return m_pListRecord->Write(begun);
    };
    bool marked = false;
    if (!file.IsOpen()) {
        mark.created = true;
        marked = writeMark(mark);
    }
    bool open = file.CreateIfMissing();
    if (open) {
        mark.created = file.Created();
        mark.identity = file.Identity().value_or(FileIdentity());
        marked = writeMark(mark) || marked;
    }
    bool appended = open && file.Append(block, work);
    if (!appended) {
        // The file is back as it was: the record says so before any message,
        // while the list may change.
        if (marked) {
            CListChange settled;
            settled.SaveSettled();
            m_pListRecord->Write(settled);
        }
        AppMessage(open ? "File Write Error" : "File Open Error");
        return;
    }
    // Every entry is in the file, on the disk: the list's record goes with the list.
    m_pListRecord->Remove();

    m_bSaved = TRUE;
    m_listUrls.ResetContent();
    m_strDesc.Empty();
    UpdateData(FALSE);
}

