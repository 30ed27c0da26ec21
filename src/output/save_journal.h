#pragma once

// What a start does with a Save that a crash or a power cut cut short, and
// with the list's record as a whole. The Save marked in the list's record,
// before its first byte went into the bookmark file, where its block was to
// go (see entries/list_record.h); the entries are the list's, still in that
// record, so the block is known to the byte without being kept twice.

#include "entries/list_record.h"

#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

struct SettledSave {
    enum Kind {
        Whole,     // the block is in the file, whole, and the file on the disk
        TakenBack, // what the Save had written is cut off again, on the disk
        Untouched, // the file's bytes after the old end are not the Save's: left as they are
        Stuck,     // the Save's bytes are there but could not be cut off
        // The Save's first bytes are there, cut short, and then bytes it did
        // not write: left as they are, and the entries whose lines stand
        // there whole are saved.
        Partly,
    } kind = Untouched;
    size_t entriesInFile = 0; // Whole: all of them; Partly: the first so many
};

// Settles the file of the Save `mark` records, whose block `entries` make.
SettledSave SettleUnfinishedSave(const SaveMark& mark, std::span<const std::string_view> entries);

// What a start found: how many entries came back, and a line each for the
// user.
struct ListRecovery {
    size_t back = 0;
    std::vector<std::string> notes;
};

// Takes up the record a run left behind, settles the file of a Save it cut
// short, and hands `putBack` the entries that are not in that file, in
// order (each a C string), to put back in the list; `putBack` returns how
// many it took. The record then goes on from that list.
ListRecovery RecoverList(CListRecord& record, const std::function<size_t(std::span<const std::string_view>)>& putBack);
