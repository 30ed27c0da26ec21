#include "entries/list_record.h"

#include "entries/text_digest.h"
#include "output/save_journal.h"
#include "platform/controls.h"
#include "platform/profile.h"

#include <cerrno>
#include <charconv>
#include <cstdio>

namespace {

constexpr const char* kRecordName = "linkweir.list";
constexpr std::string_view kMagic = "Linkweir list 1\n";
// A list is at most 32,767 entries; a record larger than this is not one
// the program wrote, and reading it would only stall the start.
constexpr long kMostRecordBytes = 1L << 30;

std::string Hex(std::uint64_t value)
{
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}

// Reads front to back; every read checks that the bytes are there.
class Reader {
public:
    explicit Reader(std::string_view data) : m_data(data) { }

    bool Literal(std::string_view text)
    {
        if (m_data.substr(0, text.size()) != text)
            return false;
        m_data.remove_prefix(text.size());
        return true;
    }
    template <typename Number>
    bool Decimal(Number& value, char end)
    {
        if (m_data.empty() || m_data.front() < '0' || m_data.front() > '9')
            return false;
        auto [after, error] = std::from_chars(m_data.data(), m_data.data() + m_data.size(), value);
        if (error != std::errc())
            return false;
        m_data.remove_prefix(static_cast<size_t>(after - m_data.data()));
        return Literal(std::string_view(&end, 1));
    }
    bool Hex(std::uint64_t& value, char end)
    {
        if (m_data.size() < 16)
            return false;
        auto [after, error] = std::from_chars(m_data.data(), m_data.data() + 16, value, 16);
        if (error != std::errc() || after != m_data.data() + 16)
            return false;
        m_data.remove_prefix(16);
        return Literal(std::string_view(&end, 1));
    }
    bool Bytes(size_t count, std::string_view& out)
    {
        if (m_data.size() < count)
            return false;
        out = m_data.substr(0, count);
        m_data.remove_prefix(count);
        return true;
    }
    bool AtEnd() const { return m_data.empty(); }
    size_t Left() const { return m_data.size(); }

private:
    std::string_view m_data;
};

// Applies the steps of one change; false when they do not fit the list.
bool Apply(std::string_view payload, ListRecordContents& contents)
{
    Reader reader(payload);
    while (!reader.AtEnd()) {
        size_t index = 0;
        if (reader.Literal("+ ")) {
            size_t length = 0;
            std::string_view text;
            if (!reader.Decimal(index, ' ') || !reader.Decimal(length, '\n') || !reader.Bytes(length, text)
                || !reader.Literal("\n") || index > contents.entries.size()
                || contents.entries.size() >= static_cast<size_t>(CListBox::kCapacity))
                return false;
            contents.entries.insert(contents.entries.begin() + static_cast<long>(index), std::string(text));
        } else if (reader.Literal("- ")) {
            if (!reader.Decimal(index, '\n') || index >= contents.entries.size())
                return false;
            contents.entries.erase(contents.entries.begin() + static_cast<long>(index));
        } else if (reader.Literal("c ")) {
            std::uint64_t digest = 0;
            if (!reader.Hex(digest, '\n'))
                return false;
            contents.lastCaught = digest;
        } else if (reader.Literal("s ")) {
            SaveMark mark;
            int created = 0;
            size_t nameLength = 0;
            std::string_view name;
            if (!reader.Decimal(created, ' ') || created > 1 || !reader.Decimal(mark.identity.volume, ' ')
                || !reader.Decimal(mark.identity.index, ' ') || !reader.Decimal(mark.oldLength, ' ')
                || !reader.Decimal(mark.blockLength, ' ') || !reader.Decimal(nameLength, '\n')
                || !reader.Bytes(nameLength, name) || !reader.Literal("\n"))
                return false;
            mark.created = created == 1;
            mark.fileName = name;
            contents.unsettledSave = std::move(mark);
        } else if (reader.Literal("x\n")) {
            contents.unsettledSave.reset();
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

void CListChange::Insert(int index, std::string_view text)
{
    m_payload += "+ " + std::to_string(index) + " " + std::to_string(text.size()) + "\n";
    m_payload += text;
    m_payload += "\n";
}

void CListChange::Delete(int index) { m_payload += "- " + std::to_string(index) + "\n"; }

void CListChange::Caught(std::uint64_t clipboardDigest) { m_payload += "c " + Hex(clipboardDigest) + "\n"; }

void CListChange::SaveBegun(const SaveMark& mark)
{
    m_payload += "s " + std::string(mark.created ? "1 " : "0 ") + std::to_string(mark.identity.volume) + " "
        + std::to_string(mark.identity.index) + " " + std::to_string(mark.oldLength) + " "
        + std::to_string(mark.blockLength) + " " + std::to_string(mark.fileName.size()) + "\n";
    m_payload += mark.fileName;
    m_payload += "\n";
}

void CListChange::SaveSettled() { m_payload += "x\n"; }

std::optional<ListRecordContents> ReadListRecord(std::string_view bytes)
{
    ListRecordContents contents;
    Reader reader(bytes);
    if (!reader.Literal(kMagic)) {
        // Made, and cut off while its first line was written: an empty list.
        if (bytes.size() < kMagic.size() && kMagic.substr(0, bytes.size()) == bytes)
            return contents;
        return std::nullopt;
    }
    contents.wholeLength = kMagic.size();
    while (!reader.AtEnd()) {
        size_t length = 0;
        std::uint64_t digest = 0;
        std::string_view payload;
        if (!reader.Decimal(length, ' ') || !reader.Hex(digest, '\n') || !reader.Bytes(length, payload)
            || TextDigest::Of(payload) != digest)
            break; // cut short: the change never happened
        ListRecordContents next = contents;
        if (!Apply(payload, next))
            return std::nullopt;
        contents = std::move(next);
        contents.wholeLength = bytes.size() - reader.Left();
    }
    return contents;
}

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
    // The name must outlast a power cut as much as the changes written to it.
    if (_lwrite(file, kMagic.data(), kMagic.size()) != static_cast<long>(kMagic.size()) || !_lflush(file)
        || !FlushFolderOf(m_path.c_str())) {
        _lclose(file);
        OpenFile(m_path.c_str(), &info, OF_DELETE);
        return false;
    }
    m_file = file;
    return true;
}

bool CListRecord::Write(const CListChange& change)
{
    if (change.IsEmpty() || !Open())
        return false;
    const std::string& payload = change.Payload();
    std::string frame = std::to_string(payload.size()) + " " + Hex(TextDigest::Of(payload)) + "\n";
    std::string_view pieces[] = { frame, payload };
    long total = static_cast<long>(frame.size() + payload.size());
    if (_lwritev(m_file, pieces) == total && _lflush(m_file))
        return true;
    // A change that did not get there whole must not stay in front of the
    // next: the record ends where it did.
    _lclose(m_file);
    m_file = HFILE_ERROR;
    return false;
}

void CListRecord::Remove()
{
    if (m_path.empty())
        return;
    if (m_file != HFILE_ERROR) {
        _lclose(m_file);
        m_file = HFILE_ERROR;
    }
    OFSTRUCT info;
    OpenFile(m_path.c_str(), &info, OF_DELETE);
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
        if (MoveFile(m_path.c_str(), aside.c_str())) {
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
    if (contents->wholeLength < kMagic.size())
        kept = false;
    else if (static_cast<size_t>(size) > contents->wholeLength)
        kept = _lchsize(file, static_cast<long>(contents->wholeLength)) && _lflush(file);
    m_file = kept ? file : HFILE_ERROR;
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
