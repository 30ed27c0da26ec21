#pragma once

// The rules that tell a clipboard manager's offer from a new copy. A manager
// (xclipboard, parcellite, a compositor's bridge between two clipboards)
// takes each copy over as soon as it has read it, or puts the last text back
// when the clipboard empties; once a program has been seen doing either, it
// is known as a manager for as long as it runs, and its offers of the last
// text are no new copy whenever they come. Judged on the system's clock
// where it has one, so that it does not matter how soon this program got to
// either change. Private to the platform layer.

#include "platform/clipboard_backend.h"
#include "platform/clipboard_secrets.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <unordered_set>

namespace clipboard {

// A manager takes a copy over within a few milliseconds, where a person
// copying the same text again in another program takes far longer.
constexpr std::chrono::milliseconds kAtOnce { 50 };
// When the clipboard empties (the program copied from quits), a manager
// puts a text it keeps back within this time; some look only twice a
// second. The same time is given to a manager that took an owner's one
// transfer before this program could have it, to offer the text itself.
constexpr std::chrono::milliseconds kPutBackTime { 1000 };

class ManagerRecognition {
public:
    // What the backend's system lets the rules assume.
    void Assume(Knowledge knows) { m_knows = knows; }

    // `shown` was looked at (passed on, read outside a notification, or
    // taken for a manager's): its text is the last one, and one of the
    // recent ones a manager may put back.
    void Remember(const Contents& shown);

    enum class Verdict {
        NewCopy,
        // A known manager offering the last text again, later on.
        OfferedAgain,
        // A manager taking the last copy over, or putting a text back: it
        // is a manager from now on, and what it offers is to be remembered.
        TakenOverOrPutBack,
    };
    // Told of each change in the order it is passed on, with what it
    // offers. `overtook`: it overtook an ownership being read, whose copy
    // it then offers: no take-over.
    Verdict Judge(const Change& change, const Contents& shown, bool overtook);

    // A change found by a read, not reported: when it came is not known.
    void ForgetTimes();
    // A copy of its own that an overtaken owner answered late, made before
    // the change that overtook it.
    void LateCopy(const Change& change);
    // The clipboard was read outside a notification: whatever was empty
    // before is no more.
    void Read() { m_emptiedAt.reset(); }

    // Whether `next`, the next change after `standIn` (a copy whose one
    // transfer went to another program), may be a manager offering that
    // copy: another program, known as a manager or within the put-back time
    // of the copy on the system's clock, however late this program hears of
    // either.
    bool MayStandFor(const Change& next, const Change& standIn) const;

    // Whether `change` is a program known as a manager offering one of the
    // recent texts again.
    bool OffersKeptText(const Change& change, const Contents& shown) const;

private:
    bool KnownManager(const Change& change) const;

    Knowledge m_knows;
    std::optional<TextPrint> m_lastText;
    std::deque<TextPrint> m_recentTexts;
    std::optional<std::chrono::milliseconds> m_previousAt; // the change passed on last
    std::optional<std::chrono::milliseconds> m_emptiedAt;  // when it was the clipboard emptying
    std::uint64_t m_previousOwner = 0;
    std::uint64_t m_leftOwner = 0;                // the owner before the clipboard emptied
    std::unordered_set<std::uint64_t> m_managers; // programs seen taking over or putting back
};

}
