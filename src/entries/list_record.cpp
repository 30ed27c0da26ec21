#include "entries/list_record.h"

#include "platform/profile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr const char* kRecordName = "linkweir.list";
// Where the record is written anew before it takes the record's place.
constexpr std::string_view kSpareSuffix = ".new";
constexpr std::string_view kAsideSuffix = ".unreadable";
constexpr int kAsideNames = 100;
// A list is at most 32,767 entries, and the record about twice the list; a
// record larger than this is not one the program wrote, and reading it
// would only stall the start.
constexpr long kMostRecordBytes = 1L << 30;
// Below this a record is never compacted: rewriting it would cost more
// than the bytes it saves.
constexpr size_t kLeastCompacted = 64 << 10;
// What one entry costs in a change beyond its text: its step's line.
constexpr size_t kStepBytes = 16;
// Read at least this much at a time.
constexpr size_t kReadStep = 1 << 20;
// Why nothing can be written while an unreadable record that could not be
// set aside stands where the record goes.
constexpr const char* kBlockedReason = "the record already there could not be read, nor set aside";
// A record is made new, never over another, and is its owner's alone.
constexpr FileOpenOptions kNewRecord = { .append = true, .ownerOnly = true };
// One already there is taken up only when it is a plain file.
constexpr FileOpenOptions kRecordThere = { .append = true, .plainFileOnly = true };

std::string Reason(int error) { return error == 0 ? std::string("unknown error") : std::string(std::strerror(error)); }

// Sticks to the errno of the first of several calls that failed.
class FirstError {
public:
    bool Check(bool ok)
    {
        if (!ok && m_error == 0)
            m_error = errno != 0 ? errno : EIO;
        return ok;
    }
    int Error() const { return m_error; }

private:
    int m_error = 0;
};

} // namespace

CListRecord::CListRecord() : CListRecord(PrivateProfilePath(kRecordName)) { }

CListRecord::CListRecord(std::string path) : m_path(std::move(path)) { }

CListRecord::~CListRecord()
{
    if (m_file != HFILE_ERROR)
        _lclose(m_file);
}

bool CListRecord::Open()
{
    if (m_file != HFILE_ERROR)
        return true;
    if (m_path.empty()) {
        errno = ENOENT;
        return false;
    }
    OFSTRUCT info;
    HFILE file = OpenFile(m_path.c_str(), &info, OF_CREATE, kNewRecord);
    if (file == HFILE_ERROR && info.nErrCode == EEXIST) {
        if (m_leftBehind) {
            // This run's own record of a list since saved or let go: nothing
            // in it is wanted.
            file = OpenFile(m_path.c_str(), &info, OF_READWRITE, kRecordThere);
            if (file != HFILE_ERROR && !TruncateFile(file, 0)) {
                int why = errno;
                _lclose(file);
                file = HFILE_ERROR;
                errno = why;
            }
        } else {
            // Not this run's: kept, not written over.
            std::string aside;
            if (SetAside(aside))
                file = OpenFile(m_path.c_str(), &info, OF_CREATE, kNewRecord);
            else
                errno = EEXIST;
        }
    }
    if (file == HFILE_ERROR) {
        if (info.nErrCode != 0)
            errno = info.nErrCode;
        return false;
    }
    m_leftBehind = false;
    m_file = file;
    m_length = 0;
    m_nameKept = false;
    return true;
}

bool CListRecord::Append(const CListChange& change)
{
    if (!Open())
        return false;
    FirstError error;
    std::string frame = change.Frame();
    std::vector<std::string_view> pieces = change.Payload();
    pieces.insert(pieces.begin(), frame);
    if (m_length == 0)
        pieces.insert(pieces.begin(), kListRecordStart);
    size_t total = 0;
    for (std::string_view piece : pieces)
        total += piece.size();
    errno = 0;
    bool written = error.Check(WriteGathered(m_file, pieces) == static_cast<long>(total)) && error.Check(FlushToDisk(m_file));
    // A record's name must outlast a power cut as the entries in it do; one
    // made for a Save's mark alone holds nothing a power cut could lose.
    if (written && !m_nameKept && change.HoldsEntries())
        written = m_nameKept = error.Check(FlushNameToDisk(m_path.c_str()));
    if (written) {
        m_length += total;
        return true;
    }
    // A change that did not get there whole must not stay in front of the
    // next; should it stay all the same, the next write is a new record.
    TruncateFile(m_file, static_cast<long>(m_length));
    errno = error.Error();
    return false;
}

bool CListRecord::WriteWhole(std::span<const std::string_view> entries, const SaveMark* mark, std::string* aside)
{
    FirstError error;
    const std::string spare = m_path + std::string(kSpareSuffix);
    OFSTRUCT info;
    OpenFile(spare.c_str(), &info, OF_DELETE);
    HFILE file = OpenFile(spare.c_str(), &info, OF_CREATE, kNewRecord);
    errno = info.nErrCode;
    bool written = error.Check(file != HFILE_ERROR);
    size_t total = 0;
    if (written) {
        CListChange list;
        for (size_t i = 0; i < entries.size(); ++i)
            list.Insert(static_cast<int>(i), entries[i]);
        if (m_lastCaught)
            list.Caught(*m_lastCaught);
        CListChange save;
        if (mark)
            save.SaveBegun(*mark);
        std::string listFrame = list.Frame();
        std::string saveFrame = save.Frame();
        std::vector<std::string_view> pieces = { kListRecordStart };
        for (const CListChange* change : { &list, &save }) {
            if (change->IsEmpty())
                continue;
            pieces.push_back(change == &list ? listFrame : saveFrame);
            for (std::string_view piece : change->Payload())
                pieces.push_back(piece);
        }
        for (std::string_view piece : pieces)
            total += piece.size();
        errno = 0;
        written = error.Check(WriteGathered(file, pieces) == static_cast<long>(total)) && error.Check(FlushToDisk(file));
    }
    // The record is closed before anything takes its name: Windows renames
    // nothing over a file that is open.
    if (m_file != HFILE_ERROR) {
        _lclose(m_file);
        m_file = HFILE_ERROR;
    }
    if (aside && !SetAside(*aside))
        m_blocked = true;
    bool renamed = written && !m_blocked && error.Check(RenameReplacing(spare.c_str(), m_path.c_str()));
    bool flushed = (renamed || (aside && !m_blocked)) && error.Check(FlushNameToDisk(m_path.c_str()));
    if (renamed) {
        m_file = file;
        m_length = total;
        m_nameKept = flushed;
        m_saveOpen = mark != nullptr;
        CountList(entries);
        errno = error.Error();
        return flushed;
    }
    if (file != HFILE_ERROR)
        _lclose(file);
    OpenFile(spare.c_str(), &info, OF_DELETE);
    // A record left where it was goes on as it is, as far as it can be had
    // again; one set aside leaves the name free for a new one.
    HFILE old = aside ? HFILE_ERROR : OpenFile(m_path.c_str(), &info, OF_READWRITE, kRecordThere);
    if (old != HFILE_ERROR)
        m_file = old;
    else
        m_length = 0;
    errno = error.Error();
    return false;
}

void CListRecord::CountList(std::span<const std::string_view> entries)
{
    m_listCount = entries.size();
    m_listBytes = 0;
    for (std::string_view entry : entries)
        m_listBytes += entry.size();
}

void CListRecord::Fault(const std::string& reason)
{
    if (m_faultSaid)
        return;
    m_faultSaid = true;
    m_fault = "The list could not be written to " + m_path + ": " + reason + ". Save your list to keep it.";
    if (m_notify)
        m_notify();
}

std::optional<std::string> CListRecord::TakeFault() { return std::exchange(m_fault, std::nullopt); }

bool CListRecord::Write(const CListChange& change)
{
    if (change.IsEmpty())
        return false;
    if (change.CaughtDigest())
        m_lastCaught = change.CaughtDigest();
    bool written = false;
    if (m_blocked) {
        Fault(kBlockedReason);
        return false;
    }
    if (m_behind) {
        // The list already shows the change; what the record lacks is the
        // list itself.
        if (m_source) {
            std::vector<std::string_view> list = m_source();
            written = WriteWhole(list, change.BegunSave() ? &*change.BegunSave() : nullptr, nullptr);
        } else {
            errno = 0;
        }
    } else {
        written = Append(change);
    }
    if (!written) {
        int why = errno;
        m_behind = true;
        Fault(Reason(why));
        return false;
    }
    if (!std::exchange(m_behind, false)) {
        if (change.BegunSave())
            m_saveOpen = true;
        if (change.SettlesSave())
            m_saveOpen = false;
        if (change.Deletes() > 0 && m_source) {
            CountList(m_source());
        } else {
            m_listCount = m_listCount + change.Inserts() - std::min(m_listCount + change.Inserts(), change.Deletes());
            m_listBytes += change.InsertedBytes();
        }
    }
    m_faultSaid = false;
    CompactWhenDue();
    return true;
}

void CListRecord::CompactWhenDue()
{
    if (m_saveOpen || !m_source || m_file == HFILE_ERROR || m_length <= std::max(kLeastCompacted, m_compactAfter))
        return;
    if (m_length <= 2 * (m_listBytes + m_listCount * kStepBytes))
        return;
    std::vector<std::string_view> list = m_source();
    CountList(list);
    if (m_length <= 2 * (m_listBytes + m_listCount * kStepBytes))
        return;
    size_t before = m_length;
    if (WriteWhole(list, nullptr, nullptr)) {
        m_compactAfter = 0;
        return;
    }
    // The old record is whole and goes on; the next try waits until it has
    // grown by as much again.
    m_compactAfter = before + m_listBytes + m_listCount * kStepBytes;
    if (m_file == HFILE_ERROR) {
        m_behind = true;
        Fault(Reason(errno));
    }
}

void CListRecord::Remove()
{
    if (m_path.empty())
        return;
    // Blocked by a record not this run's, there is no record of its own to delete.
    bool deleted = true;
    if (m_file != HFILE_ERROR) {
        // A full list's record is megabytes, whose freeing the caller need not wait for.
        deleted = CloseAndDelete(m_file, m_path.c_str());
        m_file = HFILE_ERROR;
    } else if (!m_blocked) {
        OFSTRUCT info;
        deleted = OpenFile(m_path.c_str(), &info, OF_DELETE) != HFILE_ERROR || info.nErrCode == ENOENT;
    }
    m_leftBehind = !deleted;
    m_length = 0;
    m_behind = false;
    m_saveOpen = false;
    m_listCount = 0;
    m_listBytes = 0;
    m_compactAfter = 0;
    m_faultSaid = false;
}

bool CListRecord::CaughtBeforeTheStart(std::uint64_t clipboardDigest)
{
    bool same = m_caughtBeforeTheStart == clipboardDigest;
    m_caughtBeforeTheStart.reset();
    return same;
}

bool CListRecord::SetAside(std::string& aside)
{
    for (int attempt = 0; attempt < kAsideNames; ++attempt) {
        aside = m_path + std::string(kAsideSuffix);
        if (attempt > 0)
            aside += "." + std::to_string(attempt);
        if (RenameFile(m_path.c_str(), aside.c_str()))
            return true;
        if (errno != EEXIST)
            break;
    }
    aside.clear();
    return false;
}

CListRecord::Found CListRecord::TakeUp()
{
    Found found;
    if (m_path.empty() || m_file != HFILE_ERROR)
        return found;
    const std::string spare = m_path + std::string(kSpareSuffix);
    OFSTRUCT info;
    HFILE file = OpenFile(m_path.c_str(), &info, OF_READWRITE, kRecordThere);
    // A start cut short between setting a damaged record aside and putting
    // the list read from it in its place: that list, flushed before, is the
    // record now.
    if (file == HFILE_ERROR && info.nErrCode == ENOENT && RenameFile(spare.c_str(), m_path.c_str())) {
        FlushNameToDisk(m_path.c_str());
        file = OpenFile(m_path.c_str(), &info, OF_READWRITE, kRecordThere);
    }
    // A record written anew and cut short before it took the old one's place.
    OpenFile(spare.c_str(), nullptr, OF_DELETE);
    auto unreadable = [&] {
        found.unreadable = true;
        if (!SetAside(found.aside))
            m_blocked = true;
        else
            FlushNameToDisk(m_path.c_str());
    };
    if (file == HFILE_ERROR) {
        // A folder, a pipe, a device, another user's file: not the record.
        if (info.nErrCode != ENOENT)
            unreadable();
        return found;
    }
    long end = _llseek(file, 0, 2);
    if (end < 0 || end > kMostRecordBytes || _llseek(file, 0, 0) != 0) {
        _lclose(file);
        unreadable();
        return found;
    }
    // Read first as far as its first bytes go: a record that is not the
    // program's is told from them, without room made for the whole of it.
    const size_t size = static_cast<size_t>(end);
    size_t room = std::min(size, kReadStep);
    size_t loaded = 0;
    bool failed = false;
    bool wanted = false;
    ListRecordLoader load = [&](size_t want) {
        if (want > room) {
            wanted = true;
            want = room;
        }
        if (failed || want <= loaded)
            return loaded;
        size_t to = std::min(room, std::max(want, loaded + kReadStep));
        long got = _lread(file, m_taken.get() + loaded, to - loaded);
        if (got > 0)
            loaded += static_cast<size_t>(got);
        if (loaded < to)
            failed = true;
        return loaded;
    };
    m_taken.reset(new (std::nothrow) char[room + 1]);
    ListRecordReading reading;
    if (m_taken) {
        load(room);
        reading = ReadListRecord(m_taken.get(), size, loaded, load);
    }
    if (m_taken && wanted && !failed) {
        // More of it is wanted: read from the start again into room for all of it.
        std::unique_ptr<char[]> first = std::move(m_taken);
        m_taken.reset(new (std::nothrow) char[size + 1]);
        if (m_taken) {
            std::memcpy(m_taken.get(), first.get(), loaded);
            first.reset();
            room = size;
            reading = ReadListRecord(m_taken.get(), size, loaded, load);
        }
    }
    if (!m_taken || failed) {
        _lclose(file);
        unreadable();
        return found;
    }
    m_lastCaught = reading.lastCaught;
    m_caughtBeforeTheStart = reading.lastCaught;
    const SaveMark* mark = reading.unsettledSave ? &*reading.unsettledSave : nullptr;

    switch (reading.ending) {
    case ListRecordEnding::NotARecord:
        _lclose(file);
        unreadable();
        return found;
    case ListRecordEnding::Damaged:
        _lclose(file);
        found.unreadable = true;
        if (reading.entries.empty() && !mark) {
            unreadable();
            return found;
        }
        // The list read up to the damage goes on in a record of its own; the
        // damaged one is kept whole beside it.
        if (!WriteWhole(reading.entries, mark, &found.aside)) {
            m_behind = !m_blocked;
            Fault(m_blocked ? std::string(kBlockedReason) : Reason(errno));
        }
        break;
    case ListRecordEnding::CutShort:
    case ListRecordEnding::Whole: {
        // What a cut-off change left goes, so the next change follows a whole one.
        bool kept = reading.wholeLength >= kListRecordStart.size()
            && (reading.wholeLength == size
                || (TruncateFile(file, static_cast<long>(reading.wholeLength)) && FlushToDisk(file)));
        int why = errno;
        if (reading.entries.empty() && !mark) {
            _lclose(file);
            Remove();
            return found;
        }
        if (kept) {
            m_file = file;
            m_length = reading.wholeLength;
            // A kill leaves a record's name with the kernel only.
            m_nameKept = FlushNameToDisk(m_path.c_str());
            m_saveOpen = mark != nullptr;
            CountList(reading.entries);
        } else {
            _lclose(file);
            // Cut back it could not be: the list goes on in one written anew.
            if (!WriteWhole(reading.entries, mark, nullptr)) {
                m_behind = true;
                Fault(Reason(why != 0 ? why : errno));
            }
        }
        break;
    }
    }
    // Each entry's text is followed in its step by a line end, which a NUL
    // takes the place of: the list takes its entries where they lie.
    for (std::string_view entry : reading.entries)
        m_taken[static_cast<size_t>(entry.data() - m_taken.get()) + entry.size()] = '\0';
    found.entries = std::move(reading.entries);
    found.unsettledSave = std::move(reading.unsettledSave);
    return found;
}

void CListRecord::ForgetTaken() { m_taken.reset(); }
