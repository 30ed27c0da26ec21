#pragma once

// The record of a save under way, kept next to the settings file from before
// the first byte of a block goes into the bookmark file until the whole block
// is on the disk. A start after a crash reads it back: a bookmark file left
// with part of a block is cut back to its old bytes, and the entries of that
// save, which lived only in the list, come back to the list.
//
// Written in this order: the header (file, identity, old length, block
// length), flushed, so that a bookmark file torn even by a power cut can be
// cut back; then the entries and an end mark, not flushed, since the kernel
// keeps them across a killed program and the list is lost on a power cut
// anyway. The append starts only after the end mark.

#include "platform/cstring.h"
#include "platform/file.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CSaveJournal {
public:
    CSaveJournal() = default;
    ~CSaveJournal() { End(); }
    CSaveJournal(const CSaveJournal&) = delete;
    CSaveJournal& operator=(const CSaveJournal&) = delete;

    // Records an append of `blockLength` bytes to `fileName` at `oldLength`,
    // made from `entries`; `buffer` is for gathering writes (see
    // GatheringWriter). `existing` names the file when it is there already;
    // without it, the save creates the file. False when no record could be
    // made: the save can still go on, only unguarded.
    bool Begin(const CString& fileName, std::optional<FILEIDENTITY> existing, size_t oldLength,
        size_t blockLength, std::span<const std::string_view> entries, std::span<char> buffer);
    // The block is on the disk, or was taken back: the record goes.
    void End();

private:
    std::string m_path;
};

// Run once at start-up, before anything is saved. Settles what a crash left
// of a save and returns the entries to put back in the list: none when the
// save had got its whole block into the file, or when there was none.
std::vector<std::string> RecoverUnfinishedSave();
