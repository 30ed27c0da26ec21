#include "entries/list_record.h"

#include "output/save_journal.h"
#include "platform/profile.h"

#include <cerrno>

namespace {

constexpr const char* kRecordName = "linkweir.list";
// A list is at most 32,767 entries; a record larger than this is not one
// the program wrote, and reading it would only stall the start.
constexpr long kMostRecordBytes = 1L << 30;

} // namespace

CListRecord::CListRecord() : m_path(PrivateProfilePath(kRecordName)) { }

CListRecord::~CListRecord()
{
    if (m_file != HFILE_ERROR)
        _lclose(m_file);
}

bool CListRecord::Open()
{
    if (m_file != HFILE_ERROR)
        return true;
    if (m_path.empty())
        return false;
    OFSTRUCT info;
    HFILE file = OpenFile(m_path.c_str(), &info, OF_CREATE | OF_SHARE_EXCLUSIVE | OF_APPEND);
    if (file == HFILE_ERROR && info.nErrCode == EEXIST) {
        // Left by a run whose record this start could not take up: a new
        // list starts a new record.
        OpenFile(m_path.c_str(), &info, OF_DELETE);
        file = OpenFile(m_path.c_str(), &info, OF_CREATE | OF_SHARE_EXCLUSIVE | OF_APPEND);
    }
    if (file == HFILE_ERROR)
        return false;
    m_file = file;
    m_length = 0;
    m_nameKept = false;
    return true;
}

bool CListRecord::Write(const CListChange& change)
{
    if (change.IsEmpty() || !Open())
        return false;
    std::string frame = change.Frame();
    std::string_view pieces[] = { m_length == 0 ? kListRecordStart : std::string_view(), frame, change.Payload() };
    size_t total = pieces[0].size() + pieces[1].size() + pieces[2].size();
    bool written = _lwritev(m_file, pieces) == static_cast<long>(total) && _lflush(m_file);
    // A record's name must outlast a power cut as the entries in it do; one
    // made for a Save's mark alone holds nothing a power cut could lose.
    if (written && !m_nameKept && change.HoldsEntries())
        written = m_nameKept = FlushFolderOf(m_path.c_str());
    if (written) {
        m_length += total;
        return true;
    }
    // A change that did not get there whole must not stay in front of the next.
    _lchsize(m_file, static_cast<long>(m_length));
    return false;
}

void CListRecord::Remove()
{
    if (m_path.empty())
        return;
    if (m_file != HFILE_ERROR) {
        // A full list's record is megabytes, whose freeing the caller need not wait for.
        CloseAndDelete(m_file, m_path.c_str());
        m_file = HFILE_ERROR;
    } else {
        OFSTRUCT info;
        OpenFile(m_path.c_str(), &info, OF_DELETE);
    }
    m_caughtBeforeTheStart.reset();
}

bool CListRecord::CaughtBeforeTheStart(std::uint64_t clipboardDigest)
{
    bool same = m_caughtBeforeTheStart == clipboardDigest;
    m_caughtBeforeTheStart.reset();
    return same;
}

void CListRecord::SetAside(std::vector<std::string>& notes)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string aside = m_path + ".unreadable";
        if (attempt > 0)
            aside += "." + std::to_string(attempt);
        if (RenameFile(m_path.c_str(), aside.c_str())) {
            notes.push_back("The list's record could not be read; it was set aside as " + aside + ".");
            return;
        }
        if (errno != EEXIST)
            break;
    }
    notes.push_back("The list's record could not be read, nor set aside: " + m_path + ".");
}

CListRecord::Recovered CListRecord::Recover()
{
    Recovered recovered;
    if (m_path.empty() || m_file != HFILE_ERROR)
        return recovered;
    OFSTRUCT info;
    HFILE file = OpenFile(m_path.c_str(), &info, OF_READWRITE | OF_APPEND | OF_PLAIN_FILE);
    if (file == HFILE_ERROR) {
        if (info.nErrCode != ENOENT)
            SetAside(recovered.notes);
        return recovered;
    }
    long size = _llseek(file, 0, 2);
    std::optional<ListRecordContents> contents;
    if (size >= 0 && size <= kMostRecordBytes && _llseek(file, 0, 0) == 0) {
        std::string bytes(static_cast<size_t>(size), '\0');
        if (_lread(file, bytes.data(), bytes.size()) == size)
            contents = ReadListRecord(bytes);
    }
    if (!contents) {
        _lclose(file);
        SetAside(recovered.notes);
        return recovered;
    }
    // What a cut-off change left goes, so the next change follows a whole one.
    bool kept = true;
    if (contents->wholeLength < kListRecordStart.size())
        kept = false;
    else if (static_cast<size_t>(size) > contents->wholeLength)
        kept = _lchsize(file, static_cast<long>(contents->wholeLength)) && _lflush(file);
    m_file = kept ? file : HFILE_ERROR;
    m_length = kept ? contents->wholeLength : 0;
    // A kill leaves a record's name with the kernel only.
    m_nameKept = kept && FlushFolderOf(m_path.c_str());
    if (!kept)
        _lclose(file);

    if (contents->unsettledSave) {
        std::vector<std::string_view> views(contents->entries.begin(), contents->entries.end());
        const SaveMark& mark = *contents->unsettledSave;
        switch (SettleUnfinishedSave(mark, views)) {
        case SettledSave::Whole:
            // Every entry is in the file, and the file on the disk.
            Remove();
            return recovered;
        case SettledSave::Stuck:
            recovered.notes.push_back(mark.fileName + " keeps part of a Save that did not finish; it could not be cut back.");
            break;
        case SettledSave::TakenBack:
        case SettledSave::Untouched:
            break;
        }
        if (m_file != HFILE_ERROR) {
            // The file is settled on the disk before the record says so.
            CListChange settled;
            settled.SaveSettled();
            Write(settled);
        }
    }
    if (contents->entries.empty()) {
        Remove();
        return recovered;
    }
    if (m_file == HFILE_ERROR) {
        // The record could not be cut back: the list goes on in one made
        // anew from what came back.
        OpenFile(m_path.c_str(), &info, OF_DELETE);
        CListChange all;
        for (size_t i = 0; i < contents->entries.size(); ++i)
            all.Insert(static_cast<int>(i), contents->entries[i]);
        Write(all);
    }
    m_caughtBeforeTheStart = contents->lastCaught;
    recovered.entries = std::move(contents->entries);
    return recovered;
}
