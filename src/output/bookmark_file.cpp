#include "output/bookmark_file.h"

#include "output/gathering_writer.h"

#include <algorithm>
#include <cerrno>
#include <string_view>

namespace {

// How much of the block goes to the file between two starts of the disk on
// it: the disk writes one step while the next is copied, and the flush at
// the end waits for little more than the last.
constexpr size_t kFlushStep = 2 << 20;

} // namespace

BookmarkFile::~BookmarkFile()
{
    if (m_file != HFILE_ERROR)
        _lclose(m_file);
}

bool BookmarkFile::OpenExisting(const CString& name)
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

bool BookmarkFile::CreateIfMissing()
{
    if (m_file != HFILE_ERROR)
        return true;
    OFSTRUCT info;
    m_file = OpenFile(m_name, &info, OF_CREATE, { .append = true });
    m_created = m_file != HFILE_ERROR;
    FileIdentity identity;
    if (m_created && GetFileIdentity(m_file, &identity))
        m_identity = identity;
    return m_created;
}

bool BookmarkFile::Append(const BookmarkBlock& block, std::span<char> buffer)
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

void BookmarkFile::TakeBack()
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
