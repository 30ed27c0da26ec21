#include "output/save_journal.h"

#include "output/bookmark_block.h"

#include <algorithm>
#include <vector>

namespace {

// How the file, from `from` on, compares with the first `count` bytes of
// the block.
struct Comparison {
    size_t same = 0;       // bytes alike before the first that differs
    bool onlyZeros = true; // every byte that differs is a zero in the file
};

Comparison Compare(HFILE file, size_t from, size_t count, const BookmarkBlock& block)
{
    Comparison result;
    if (_llseek(file, static_cast<long>(from), 0) != static_cast<long>(from)) {
        result.onlyZeros = false;
        return result;
    }
    size_t compared = 0;
    bool differed = false;
    std::vector<char> buffer(64 << 10);
    std::vector<char> read;
    block.Build(buffer, [&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces) {
            while (!piece.empty() && compared < count) {
                size_t length = std::min({ piece.size(), count - compared, size_t(1) << 20 });
                read.resize(length);
                if (_lread(file, read.data(), length) != static_cast<long>(length)) {
                    result.onlyZeros = false;
                    return false;
                }
                for (size_t i = 0; i < length; ++i) {
                    if (read[i] == piece[i])
                        continue;
                    if (!differed)
                        result.same = compared + i;
                    differed = true;
                    // What a write the power cut lost leaves in the file.
                    if (read[i] != '\0') {
                        result.onlyZeros = false;
                        return false;
                    }
                }
                compared += length;
                piece.remove_prefix(length);
            }
            if (compared == count)
                return false;
        }
        return true;
    });
    if (!differed)
        result.same = compared;
    return result;
}

// How many of `entries` have their whole line within the block's first
// `bytes`.
size_t EntriesWithin(std::span<const std::string_view> entries, size_t bytes)
{
    size_t end = kRuleLine.size();
    size_t whole = 0;
    for (std::string_view entry : entries) {
        end += BookmarkBlockLength({ &entry, 1 }) - kRuleLine.size();
        if (end > bytes)
            break;
        ++whole;
    }
    return whole;
}

// A file the Save was about to make, named in the record before it was
// made: an empty one there now is its.
SettledSave SettleFileToBeMade(const SaveMark& mark)
{
    OFSTRUCT info;
    HFILE file = OpenFile(mark.fileName.c_str(), &info, OF_READ, { .plainFileOnly = true });
    if (file == HFILE_ERROR)
        return { SettledSave::Untouched };
    long end = _llseek(file, 0, 2);
    _lclose(file);
    if (end != 0)
        return { SettledSave::Untouched };
    if (OpenFile(mark.fileName.c_str(), &info, OF_DELETE) == HFILE_ERROR)
        return { SettledSave::Stuck };
    FlushNameToDisk(mark.fileName.c_str());
    return { SettledSave::TakenBack };
}

std::string Urls(size_t count) { return count == 1 ? "1 unsaved URL" : std::to_string(count) + " unsaved URL's"; }

} // namespace

SettledSave SettleUnfinishedSave(const SaveMark& mark, std::span<const std::string_view> entries)
{
    // Entries that do not make a block of the marked length are not the
    // Save's: nothing in the file can be told to be its.
    BookmarkBlock block(entries);
    if (block.Length() != mark.blockLength)
        return { SettledSave::Untouched };
    if (mark.created && mark.identity == FileIdentity())
        return SettleFileToBeMade(mark);
    OFSTRUCT info;
    HFILE file = OpenFile(mark.fileName.c_str(), &info, OF_READWRITE, { .plainFileOnly = true });
    bool writable = file != HFILE_ERROR;
    if (!writable)
        file = OpenFile(mark.fileName.c_str(), &info, OF_READ, { .plainFileOnly = true });
    if (file == HFILE_ERROR)
        return { SettledSave::Untouched };
    long end = _llseek(file, 0, 2);
    FileIdentity identity;
    if (end < 0 || !GetFileIdentity(file, &identity) || identity != mark.identity
        || static_cast<size_t>(end) < mark.oldLength) {
        _lclose(file);
        return { SettledSave::Untouched };
    }
    size_t size = static_cast<size_t>(end);
    size_t appended = size - mark.oldLength;
    size_t compared = std::min(appended, mark.blockLength);
    Comparison comparison = Compare(file, mark.oldLength, compared, block);
    if (comparison.same == compared && appended >= mark.blockLength) {
        // A kill between the write and its flush leaves the block with the
        // kernel only: it goes to the disk before the list forgets it.
        bool flushed = writable ? FlushToDisk(file) : TRUE;
        _lclose(file);
        if (mark.created)
            FlushNameToDisk(mark.fileName.c_str());
        return { flushed ? SettledSave::Whole : SettledSave::Stuck, entries.size() };
    }
    // Within the block's own range, with nothing past its end, bytes that
    // are the block's or zeros are what the Save wrote, cut short or with
    // writes a power cut lost: they go. Anything else there is another
    // program's, and stays.
    if (!comparison.onlyZeros || appended > mark.blockLength) {
        _lclose(file);
        // Not one of the Save's lines whole there: nothing is told apart
        // from what another program might have written alike.
        size_t within = EntriesWithin(entries, comparison.same);
        return { within == 0 ? SettledSave::Untouched : SettledSave::Partly, within };
    }
    if (appended == 0 && !mark.created) {
        _lclose(file);
        return { SettledSave::TakenBack };
    }
    bool cut = writable && TruncateFile(file, static_cast<long>(mark.oldLength)) && FlushToDisk(file);
    _lclose(file);
    if (!cut)
        return { SettledSave::Stuck };
    // A file the Save made goes again, rather than stay behind empty.
    if (mark.created && mark.oldLength == 0) {
        OpenFile(mark.fileName.c_str(), &info, OF_DELETE);
        FlushNameToDisk(mark.fileName.c_str());
    }
    return { SettledSave::TakenBack };
}

ListRecovery RecoverList(CListRecord& record, const std::function<size_t(std::span<const std::string_view>)>& putBack)
{
    ListRecovery recovery;
    CListRecord::Found found = record.TakeUp();
    std::span<const std::string_view> entries = found.entries;
    std::vector<std::string> saveNotes;
    size_t saved = 0;
    if (found.unsettledSave) {
        const SaveMark& mark = *found.unsettledSave;
        SettledSave settled = SettleUnfinishedSave(mark, entries);
        saved = settled.entriesInFile;
        if (settled.kind == SettledSave::Stuck)
            saveNotes.push_back(mark.fileName + " keeps part of a Save that did not finish; it could not be cut back.");
        if (settled.kind == SettledSave::Partly) {
            saveNotes.push_back(mark.fileName + " keeps part of a Save that did not finish, and after it what another program wrote there; "
                + (saved == 1 ? std::string("the 1 URL whose line is whole in it is") : "the " + std::to_string(saved) + " URL's whose lines are whole in it are")
                + " no longer in the list.");
        }
    }
    recovery.back = putBack(entries.subspan(saved));
    if (found.unsettledSave) {
        if (saved == entries.size()) {
            // Every entry is in the file, and the file on the disk.
            record.Remove();
        } else {
            // The file is settled on the disk before the record says so.
            CListChange settled;
            for (size_t i = 0; i < saved; ++i)
                settled.Delete(0);
            settled.SaveSettled();
            record.Write(settled);
        }
    }
    record.ForgetTaken();

    const std::string& path = record.Path();
    if (found.unreadable) {
        if (recovery.back == 0) {
            recovery.notes.push_back(found.aside.empty()
                    ? "The list's record could not be read, nor set aside: " + path + "."
                    : "The list's record could not be read; it was set aside as " + found.aside + ".");
        } else {
            recovery.notes.push_back(Urls(recovery.back) + " came back; the rest of the list's record could not be read, "
                + (found.aside.empty() ? "nor the record set aside: " + path : "and the whole record was set aside as " + found.aside)
                + ".");
        }
    } else if (recovery.back > 0) {
        recovery.notes.push_back(Urls(recovery.back) + " came back.");
    }
    recovery.notes.insert(recovery.notes.end(), saveNotes.begin(), saveNotes.end());
    if (std::optional<std::string> fault = record.TakeFault())
        recovery.notes.push_back(*fault);
    return recovery;
}
