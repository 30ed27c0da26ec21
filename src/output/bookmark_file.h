#pragma once

// The bookmark file of one save: opened when it exists, created otherwise,
// and put back as it was when the block does not get into it whole.

#include "output/bookmark_block.h"
#include "platform/cstring.h"
#include "platform/file.h"

#include <optional>
#include <span>

class BookmarkFile {
public:
    BookmarkFile() = default;
    ~BookmarkFile();
    BookmarkFile(const BookmarkFile&) = delete;
    BookmarkFile& operator=(const BookmarkFile&) = delete;

    // False when the file exists but cannot be opened for writing.
    bool OpenExisting(const CString& name);
    // None for a file the save is to create.
    std::optional<FileIdentity> Identity() const { return m_identity; }
    size_t OldLength() const { return m_oldLength; }

    bool IsOpen() const { return m_file != HFILE_ERROR; }

    // Makes the file when OpenExisting found none; TRUE when the file is
    // open for the save, whether found or made. Making never shortens a file
    // that appeared in the meantime.
    bool CreateIfMissing();
    bool Created() const { return m_created; }

    // Writes the block straight from the entries' bytes, so that it is never
    // held whole in memory, and has it on the disk before the caller forgets
    // the entries. On any failure the file goes back to what it was.
    // `buffer` is where the short pieces of the block are gathered.
    bool Append(const BookmarkBlock& block, std::span<char> buffer);

    // A file this save made is not left behind empty.
    void TakeBack();

private:
    CString m_name;
    HFILE m_file = HFILE_ERROR;
    std::optional<FileIdentity> m_identity;
    size_t m_oldLength = 0;
    bool m_created = false;
};
