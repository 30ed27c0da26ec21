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
//                                     a Save begun; a file it is about to
//                                     make has the identity 0 0 until made
//   x\n                               that Save settled: its block is not in the file
//
// A change cut short, by a kill or a power cut while it was written, ends
// the record: what comes before it is the list, and the rest is cut off.
// Anything else that does not read (a change damaged with more after it,
// bytes that are no change) is not cut: the record is set aside whole and
// the list goes on from what came before the damage. Once the record holds
// more than about twice what the list needs, it is written anew as one
// change, beside the old one, and put in its place in one step.

#include "entries/text_digest.h"
#include "platform/file.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The record's first line.
inline constexpr std::string_view kListRecordStart = "Linkweir list 1\n";

// Where a Save appends its block, as the record keeps it.
struct SaveMark {
    std::string fileName;
    bool created = false; // the Save made the file, empty, just before
    // None yet (all zero) for a file the Save is about to make.
    FileIdentity identity;
    size_t oldLength = 0;
    size_t blockLength = 0;
};

// The steps of one change, written together. A text of kKeptBelow bytes or
// more is kept where it lies rather than copied: it must stay in place, as
// it is, until the change is written. Its digest is taken as the steps are
// added, while their bytes are at hand.
class CListChange {
public:
    static constexpr size_t kKeptBelow = 256;

    void Insert(int index, std::string_view text);
    void Delete(int index);
    void Caught(std::uint64_t clipboardDigest);
    void SaveBegun(const SaveMark& mark);
    void SaveSettled();

    bool IsEmpty() const { return m_size == 0; }
    bool HoldsEntries() const { return m_inserts > 0; }

    // The line that goes before the payload in the record.
    std::string Frame() const;
    // The payload, in pieces that stay valid while the change and the
    // texts it keeps do.
    std::vector<std::string_view> Payload() const;
    // Frame and payload in one string.
    std::string Bytes() const;

    // What the change does, for the record's own bookkeeping.
    size_t Inserts() const { return m_inserts; }
    size_t InsertedBytes() const { return m_insertedBytes; }
    size_t Deletes() const { return m_deletes; }
    const std::optional<std::uint64_t>& CaughtDigest() const { return m_caught; }
    const std::optional<SaveMark>& BegunSave() const { return m_begun; }
    bool SettlesSave() const { return m_settles; }

private:
    void Copy(std::string_view bytes);
    void Keep(std::string_view bytes);

    // A piece of the payload: bytes of m_copied from `offset`, or, with
    // `kept` set, the caller's bytes there.
    struct Piece {
        const char* kept;
        size_t offset;
        size_t size;
    };
    std::string m_copied;
    std::vector<Piece> m_pieces;
    TextDigest m_digest;
    size_t m_size = 0;
    size_t m_inserts = 0;
    size_t m_insertedBytes = 0;
    size_t m_deletes = 0;
    std::optional<std::uint64_t> m_caught;
    std::optional<SaveMark> m_begun;
    bool m_settles = false;
};

// How the reading of a record ended.
enum class ListRecordEnding {
    Whole,      // every byte read as whole changes
    CutShort,   // then what a change cut short leaves, and nothing whole after it
    Damaged,    // then bytes that are not whole changes and not that either
    NotARecord, // not from its first line on
};

// What a record says up to where it ends. The entries are the record's own
// bytes, where they lie.
struct ListRecordReading {
    ListRecordEnding ending = ListRecordEnding::Whole;
    std::vector<std::string_view> entries;
    std::optional<std::uint64_t> lastCaught;
    std::optional<SaveMark> unsettledSave;
    // The bytes up to the end of the last whole change; 0 when not even the
    // first line is whole.
    size_t wholeLength = 0;
};

// Hands the reader more of a record that is read from a file as it goes:
// makes at least the first `wanted` bytes there (never more than the record
// holds) and returns how many are there now, fewer only when reading failed.
using ListRecordLoader = std::function<size_t(size_t wanted)>;

// Reads the record of `size` bytes at `data`, of which the first `loaded`
// are there, `load` bringing in more as needed; it reads no further than a
// judgement needs, and never past `size`, whatever lengths the bytes claim.
ListRecordReading ReadListRecord(const char* data, size_t size, size_t loaded, const ListRecordLoader& load);

// What a record says, with the entries copied out.
struct ListRecordContents {
    std::vector<std::string> entries;
    std::optional<std::uint64_t> lastCaught;
    std::optional<SaveMark> unsettledSave;
    size_t wholeLength = 0;
};

// None when the bytes are no record of the list, or a damaged one; a record
// whose last change was cut short reads up to that change.
std::optional<ListRecordContents> ReadListRecord(std::string_view bytes);

// The record of one main window's list.
class CListRecord {
public:
    // The list the record describes, as it stands: a record that has to be
    // written anew is written from it. The list already shows every change
    // handed to Write.
    using ListSource = std::function<std::vector<std::string_view>()>;

    // linkweir.list beside the settings file.
    CListRecord();
    // The record at `path`.
    explicit CListRecord(std::string path);
    ~CListRecord();
    CListRecord(const CListRecord&) = delete;
    CListRecord& operator=(const CListRecord&) = delete;

    // The record's full name; empty when there is nowhere to keep it.
    const std::string& Path() const { return m_path; }

    void DescribeListBy(ListSource source) { m_source = std::move(source); }
    // Called when a fault waits to be told (TakeFault).
    void NotifyFaultsTo(std::function<void()> notify) { m_notify = std::move(notify); }

    // Appends `change` and has it on the disk before returning; makes the
    // record first when there is none. After a change that could not be
    // written, the next is written as the whole list instead, so that the
    // record never misses one. FALSE when the change is not on the disk: the
    // list then lives in memory only, and the fault waits to be told.
    bool Write(const CListChange& change);
    // The clean end: the record goes.
    void Remove();

    // The line for the user about the first change that could not be
    // written since the last that could; none when there is nothing to tell
    // or it was taken already.
    std::optional<std::string> TakeFault();

    // What a start finds in the record a run left behind.
    struct Found {
        // The list as the record has it, each entry a C string where it lies
        // in what was read; valid until ForgetTaken.
        std::vector<std::string_view> entries;
        // A Save the record says was begun and not settled.
        std::optional<SaveMark> unsettledSave;
        // The record could not be read (from its start, or past the
        // entries above): set aside whole under `aside`, or, with `aside`
        // empty, left where it is since it could not be.
        bool unreadable = false;
        std::string aside;
    };
    // Takes the record up for the list to go on from: cuts off a change a
    // crash cut short, sets aside one that cannot be read (writing the list
    // read up to the damage anew), and keeps it open for the next change.
    Found TakeUp();
    // Lets go of what TakeUp read.
    void ForgetTaken();

    // TRUE, once, for the clipboard text the list's last catch before the
    // start came from: it is still on the clipboard and is not caught twice.
    bool CaughtBeforeTheStart(std::uint64_t clipboardDigest);
    // Whether CaughtBeforeTheStart may still answer TRUE: until it has been
    // asked once after a start on a record that names such a text.
    bool MayHaveCaughtBeforeTheStart() const { return m_caughtBeforeTheStart.has_value(); }

private:
    bool Open();
    bool Append(const CListChange& change);
    // Writes `entries` as one change, and after it the Save `mark`, beside
    // the record, and puts that in the record's place; given `aside`, sets
    // the record aside first, under the name it leaves there (empty when it
    // could not be).
    bool WriteWhole(std::span<const std::string_view> entries, const SaveMark* mark, std::string* aside);
    bool SetAside(std::string& aside);
    void Fault(const std::string& reason);
    void CountList(std::span<const std::string_view> entries);
    void CompactWhenDue();

    std::string m_path;
    ListSource m_source;
    std::function<void()> m_notify;
    HFILE m_file = HFILE_ERROR;
    size_t m_length = 0;     // of the whole changes written
    bool m_nameKept = false; // the folder flushed since the record was made
    bool m_behind = false;   // a change is missing: the next write is the whole list
    bool m_blocked = false;  // an unreadable record that could not be set aside is in the way
    bool m_leftBehind = false; // the last Remove could not delete the record
    bool m_saveOpen = false; // a Save's mark is the last word on a Save
    size_t m_listCount = 0;
    size_t m_listBytes = 0;
    size_t m_compactAfter = 0; // a compaction that failed is tried again past this length
    std::optional<std::uint64_t> m_lastCaught;
    std::optional<std::uint64_t> m_caughtBeforeTheStart;
    bool m_faultSaid = false;
    std::optional<std::string> m_fault;
    std::unique_ptr<char[]> m_taken;
};
