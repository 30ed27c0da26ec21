#pragma once

// The rule that turns one line of copied text into a list entry, and the
// walk over a whole copied text that applies it to every line.

#include <optional>
#include <string>
#include <string_view>

// Makes the entry for `line`, a line of copied text without line ends, into
// `entry`. A line holding "://" yields the address and what follows it on the
// line; a line holding both "@" and "." yields a "mailto:" link; any other
// line yields nothing and the function returns false. The rule for one line
// on its own; ForEachEntry below makes the same entries over a whole text.
bool EntryForLine(std::string_view line, std::string& entry);

// The lines of a text: each maximal run of bytes other than CR and LF, so
// blank lines do not occur. Line ends are found by searching many bytes at
// a time, not by testing every byte in turn.
class LineSplitter {
public:
    explicit LineSplitter(std::string_view text) : m_text(text) { }
    // The next line, or false when the text is used up.
    bool Next(std::string_view& line);

private:
    std::string_view m_text;
    size_t m_position = 0;
};

// Calls `visit` with each line of `text`, stopping early when it returns
// false.
template<typename Visit>
void ForEachLine(std::string_view text, Visit&& visit)
{
    LineSplitter lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        if (!visit(line))
            return;
    }
}

// The line rule over the lines of one whole text. The marks are searched for
// across the text rather than line by line: each search finds the next mark
// wherever it is, so a line without marks costs only the search for its end.
class TextMarks {
public:
    explicit TextMarks(std::string_view text) : m_text(text) { }
    // The entry that `line` yields, or nothing. `line` must be a line of the
    // text, and lines must come in text order. The entry is a piece of the
    // line where it can be, so a long line is not copied; it stays valid
    // until the next call.
    std::optional<std::string_view> EntryFor(std::string_view line);

private:
    struct Cursor {
        size_t position = 0; // of the mark last found, or npos when there is none further on
        bool searched = false;
    };
    size_t NextMark(Cursor& cursor, size_t from, std::string_view mark) const;

    std::string_view m_text;
    Cursor m_address;
    Cursor m_at;
    Cursor m_dot;
    std::string m_mailEntry; // for a mail line that needs "mailto:" in front
};

// Calls `add` with the entry of each line of `text` that yields one, as a
// std::string_view valid during the call, in text order; stops early when
// `add` returns false.
template<typename Add>
void ForEachEntry(std::string_view text, Add&& add)
{
    TextMarks marks(text);
    ForEachLine(text, [&](std::string_view line) {
        std::optional<std::string_view> entry = marks.EntryFor(line);
        return !entry || add(*entry);
    });
}
