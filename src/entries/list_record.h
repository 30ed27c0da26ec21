#pragma once

// The record of the list, kept beside the settings file so that nothing
// caught is lost when the program does not end the ordinary way (killed,
// crashed, the power cut). Every change to the list is appended and flushed
// before the program goes back to waiting for events; a start that finds a
// record puts the list back from it exactly. A Save marks in it where its
// block goes, so that a start can tell whether the block got there whole.
// A clean end (a Save that empties the list, a confirmed discard) removes it.
//
// Layout: the line "Linkweir list 1", then one change after another, each
//
//   <payload length> <digest of the payload, 16 hex digits>\n<payload>
//
// and the payload a run of steps, numbers in decimal:
//
//   + <index> <length>\n<bytes>\n     an entry inserted at index
//   - <index>\n                       the entry at index deleted
//   c <16 hex digits>\n               digest of the clipboard text caught
//   s <created 0|1> <volume> <file index> <old length> <block length> <name length>\n<name>\n
//                                     a Save begun
//   x\n                               that Save settled: its block is not in the file
//
// A change cut short, by a kill or a power cut while it was written, ends
// the record: what comes before it is the list.

#include "platform/file.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The record's first line.
inline constexpr std::string_view kListRecordStart = "Linkweir list 1\n";

// Where a Save appends its block, as the record keeps it.
struct SaveMark {
    std::string fileName;
    bool created = false; // the Save made the file, empty, just before
    FILEIDENTITY identity;
    size_t oldLength = 0;
    size_t blockLength = 0;
};

// The steps of one change, written together.
class CListChange {
public:
    void Insert(int index, std::string_view text);
    void Delete(int index);
    void Caught(std::uint64_t clipboardDigest);
    void SaveBegun(const SaveMark& mark);
    void SaveSettled();

    bool IsEmpty() const { return m_payload.empty(); }
    bool HoldsEntries() const { return m_holdsEntries; }
    const std::string& Payload() const { return m_payload; }
    // The line that goes before the payload in the record.
    std::string Frame() const;

private:
    std::string m_payload;
    bool m_holdsEntries = false;
};

// What a record says.
struct ListRecordContents {
    std::vector<std::string> entries;
    std::optional<std::uint64_t> lastCaught;
    std::optional<SaveMark> unsettledSave;
    // The bytes up to the end of the last whole change; more than that was
    // cut short.
    size_t wholeLength = 0;
};

// None when the bytes are no record of the list: another file, or one
// whose changes do not fit together. Never reads past `bytes`, whatever
// lengths it claims.
std::optional<ListRecordContents> ReadListRecord(std::string_view bytes);

// The record of one main window's list.
class CListRecord {
public:
    CListRecord();
    ~CListRecord();
    CListRecord(const CListRecord&) = delete;
    CListRecord& operator=(const CListRecord&) = delete;

    // The record's full name; empty when there is nowhere to keep it.
    const std::string& Path() const { return m_path; }

    // Appends `change` and has it on the disk before returning; makes the
    // record first when there is none. FALSE when it could not: the list
    // then lives in memory only, as it did before records.
    bool Write(const CListChange& change);
    // The clean end: the record goes.
    void Remove();

    // What a start does with a record a run left behind. Settles the file
    // of an unfinished Save, sets aside a record that cannot be read, and
    // keeps the record, cut back to its whole changes, for the list to go
    // on from. The list to put back comes in `entries`; a line each for the
    // user in `notes`.
    struct Recovered {
        std::vector<std::string> entries;
        std::vector<std::string> notes;
    };
    Recovered Recover();

    // TRUE, once, for the clipboard text the list's last catch before the
    // start came from: it is still on the clipboard and is not caught twice.
    bool CaughtBeforeTheStart(std::uint64_t clipboardDigest);

private:
    bool Open();
    void SetAside(std::vector<std::string>& notes);

    std::string m_path;
    HFILE m_file = HFILE_ERROR;
    size_t m_length = 0;    // of the whole changes written
    bool m_nameKept = false; // the folder flushed since the record was made
    std::optional<std::uint64_t> m_caughtBeforeTheStart;
};
