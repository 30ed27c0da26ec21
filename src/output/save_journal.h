#pragma once

// What a start does with a Save that a crash or a power cut cut short. The
// Save marked in the list's record, before its first byte went into the
// bookmark file, where its block was to go (see entries/list_record.h); the
// entries are the list's, still in that record, so the block is known to
// the byte without being kept twice.

#include "entries/list_record.h"

#include <span>
#include <string_view>

enum class SettledSave {
    Whole,     // the block is in the file, whole, and the file on the disk
    TakenBack, // what the Save had written is cut off again, on the disk
    Untouched, // the file's bytes after the old end are not the Save's: left as they are
    Stuck,     // the Save's bytes are there but could not be cut off
};

// Settles the file of the Save `mark` records, whose block `entries` make.
SettledSave SettleUnfinishedSave(const SaveMark& mark, std::span<const std::string_view> entries);
