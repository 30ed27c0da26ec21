#include "window/main_dlg.h"

#include "output/bookmark_block.h"
#include "output/file_history.h"
#include "output/gathering_writer.h"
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
// How much of the block goes to the file between two starts of the disk on
// it: the disk writes one step while the next is copied, and the flush at
// the end waits for little more than the last.
constexpr size_t kFlushStep = 2 << 20;

// The bookmark file of one save: opened when it exists, created otherwise,
// and put back as it was when the block does not get into it whole.
class BookmarkFile {
public:
    ~BookmarkFile()
    {
        if (m_file != HFILE_ERROR)
            _lclose(m_file);
    }

    // False when the file exists but cannot be opened for writing.
    bool OpenExisting(const CString& name)
    {
        m_name = name;
        OFSTRUCT info;
        // Every write goes to the end of the file.
        m_file = OpenFile(name, &info, OF_READWRITE, { .append = true });
        if (m_file == HFILE_ERROR)
            return info.nErrCode == ENOENT;
        long end = _llseek(m_file, 0, 2);
        FileIdentity identity;
        if (end < 0 || !GetFileIdentity(m_file, &identity))
            return false;
        m_oldLength = static_cast<size_t>(end);
        m_identity = identity;
        return true;
    }
    // None for a file the save is to create.
    std::optional<FileIdentity> Identity() const { return m_identity; }
    size_t OldLength() const { return m_oldLength; }

    bool IsOpen() const { return m_file != HFILE_ERROR; }

    // Makes the file when OpenExisting found none; TRUE when the file is
    // open for the save, whether found or made. Making never shortens a file
    // that appeared in the meantime.
    bool CreateIfMissing()
    {
        if (m_file != HFILE_ERROR)
            return true;
        OFSTRUCT info;
        m_file = OpenFile(m_name, &info, OF_READWRITE, { .append = true, .createNew = true });
        m_created = m_file != HFILE_ERROR;
        FileIdentity identity;
        if (m_created && GetFileIdentity(m_file, &identity))
            m_identity = identity;
        return m_created;
    }
    bool Created() const { return m_created; }

    // Writes the block straight from the entries' bytes, so that it is never
    // held whole in memory, and has it on the disk before the caller forgets
    // the entries. On any failure the file goes back to what it was.
    bool Append(const BookmarkBlock& block, std::span<char> buffer)
    {
        size_t written = 0;
        size_t started = 0;
        auto write = [this, &written, &started](std::span<const std::string_view> pieces) {
            size_t total = TotalSize(pieces);
            if (total == 0)
                return true;
            if (WriteGathered(m_file, pieces) != static_cast<long>(total))
                return false;
            written += total;
            if (written - started >= kFlushStep) {
                StartFlushToDisk(m_file);
                started = written;
            }
            return true;
        };
        bool appended = block.Build(buffer, [&write](std::span<const std::string_view> pieces) {
            // A piece longer than a step (one long entry) goes in steps too.
            size_t from = 0;
            for (size_t i = 0; i < pieces.size(); ++i) {
                if (pieces[i].size() <= kFlushStep)
                    continue;
                if (!write(pieces.subspan(from, i - from)))
                    return false;
                for (std::string_view rest = pieces[i]; !rest.empty(); rest.remove_prefix(std::min(rest.size(), kFlushStep))) {
                    std::string_view step = rest.substr(0, kFlushStep);
                    if (!write({ &step, 1 }))
                        return false;
                }
                from = i + 1;
            }
            return write(pieces.subspan(from));
        });
        // A new name must outlast a power cut as the bytes under it do.
        appended = appended && written == block.Length() && FlushToDisk(m_file) && (!m_created || FlushNameToDisk(m_name));
        HFILE file = m_file;
        m_file = HFILE_ERROR;
        if (!appended) {
            TruncateFile(file, static_cast<long>(m_oldLength));
            _lclose(file);
            TakeBack();
            return false;
        }
        if (_lclose(file) == 0)
            return true;
        OFSTRUCT info;
        HFILE again = OpenFile(m_name, &info, OF_READWRITE);
        if (again != HFILE_ERROR) {
            TruncateFile(again, static_cast<long>(m_oldLength));
            _lclose(again);
        }
        TakeBack();
        return false;
    }

    // A file this save made is not left behind empty.
    void TakeBack()
    {
        if (!m_created)
            return;
        if (m_file != HFILE_ERROR) {
            _lclose(m_file);
            m_file = HFILE_ERROR;
        }
        OFSTRUCT info;
        OpenFile(m_name, &info, OF_DELETE);
        m_created = false;
    }

private:
    CString m_name;
    HFILE m_file = HFILE_ERROR;
    std::optional<FileIdentity> m_identity;
    size_t m_oldLength = 0;
    bool m_created = false;
};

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

