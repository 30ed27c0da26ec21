#include "output/save_journal.h"

#include "output/bookmark_block.h"

#include <algorithm>
#include <vector>

namespace {

// Compares the file, from `from` on, with `block`: how
// many of its bytes it holds before the first that differs, up to `count`.
size_t BlockBytesHeld(HFILE file, size_t from, size_t count, const BookmarkBlock& block)
{
    if (_llseek(file, static_cast<long>(from), 0) != static_cast<long>(from))
        return 0;
    size_t held = 0;
    std::vector<char> buffer(64 << 10);
    std::vector<char> read;
    block.Build(buffer, [&](std::span<const std::string_view> pieces) {
        for (std::string_view piece : pieces) {
            while (!piece.empty() && held < count) {
                size_t length = std::min({ piece.size(), count - held, size_t(1) << 20 });
                read.resize(length);
                long got = _lread(file, read.data(), length);
                size_t same = 0;
                while (got > 0 && same < static_cast<size_t>(got) && read[same] == piece[same])
                    ++same;
                held += same;
                if (same < length)
                    return false;
                piece.remove_prefix(length);
            }
            if (held == count)
                return false;
        }
        return true;
    });
    return held;
}

} // namespace

SettledSave SettleUnfinishedSave(const SaveMark& mark, std::span<const std::string_view> entries)
{
    // Entries that do not make a block of the marked length are not the
    // Save's: nothing in the file can be told to be its.
    BookmarkBlock block(entries);
    if (block.Length() != mark.blockLength)
        return SettledSave::Untouched;
    OFSTRUCT info;
    HFILE file = OpenFile(mark.fileName.c_str(), &info, OF_READWRITE | OF_PLAIN_FILE);
    bool writable = file != HFILE_ERROR;
    if (!writable)
        file = OpenFile(mark.fileName.c_str(), &info, OF_READ | OF_PLAIN_FILE);
    if (file == HFILE_ERROR)
        return SettledSave::Untouched;
    long end = _llseek(file, 0, 2);
    FILEIDENTITY identity;
    if (end < 0 || !GetFileIdentity(file, &identity) || identity != mark.identity
        || static_cast<size_t>(end) < mark.oldLength) {
        _lclose(file);
        return SettledSave::Untouched;
    }
    size_t size = static_cast<size_t>(end);
    size_t appended = size - mark.oldLength;
    size_t compared = std::min(appended, mark.blockLength);
    bool ours = BlockBytesHeld(file, mark.oldLength, compared, block) == compared;
    if (ours && appended >= mark.blockLength) {
        // A kill between the write and its flush leaves the block with the
        // kernel only: it goes to the disk before the list forgets it.
        bool flushed = writable ? _lflush(file) : TRUE;
        _lclose(file);
        if (mark.created)
            FlushFolderOf(mark.fileName.c_str());
        return flushed ? SettledSave::Whole : SettledSave::Stuck;
    }
    // Bytes after the old end that are not the start of the block are
    // another program's; so is the file, when it is no longer the length
    // and the file the Save made.
    if (!ours) {
        _lclose(file);
        return SettledSave::Untouched;
    }
    if (appended == 0 && !mark.created) {
        _lclose(file);
        return SettledSave::TakenBack;
    }
    bool cut = writable && _lchsize(file, static_cast<long>(mark.oldLength)) && _lflush(file);
    _lclose(file);
    if (!cut)
        return SettledSave::Stuck;
    // A file the Save made goes again, rather than stay behind empty.
    if (mark.created && mark.oldLength == 0)
        OpenFile(mark.fileName.c_str(), &info, OF_DELETE);
    return SettledSave::TakenBack;
}
