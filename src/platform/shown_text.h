#pragma once

// How every toolkit shows the program's bytes: a control keeps the bytes it
// was given behind the text it shows, and a list shows only the start of a
// long entry. The toolkit decodes for display into a string of its own
// (`Shown`); these rules need no more of it than comparing two of those.
// Private to the platform layer.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

// The bytes behind a shown text. Reading the text back gives them as long as
// the control still shows what they were decoded to, even when they are not
// valid UTF-8; once the user has changed it, what it shows, encoded.
template<typename Shown>
class ShownBytes {
public:
    // The control now shows `shown`, decoded from `bytes`.
    void Showing(std::string bytes, Shown shown)
    {
        m_bytes = std::move(bytes);
        m_shown = std::move(shown);
    }
    // The text the program last put there, as shown.
    const Shown& ProgramText() const { return m_shown; }
    // The control's text while it shows `current`; `encode` turns a shown
    // text into bytes.
    template<typename Encode>
    std::string Bytes(const Shown& current, Encode encode) const
    {
        return current == m_shown ? m_bytes : encode(current);
    }

private:
    std::string m_bytes;
    Shown m_shown {};
};

// The most bytes of a list entry that are decoded for display: more than the
// list can show across a screen, so the rest of a long entry costs nothing to
// decode or paint.
constexpr size_t kShownEntryBytes = 1024;

struct ShownStart {
    std::string_view start; // what to decode
    bool cut;               // an ellipsis follows, to show that there is more
};

// An entry up to kShownEntryBytes shows whole; a longer one its start, cut
// before a character rather than inside one.
constexpr ShownStart ShownStartOf(std::string_view bytes)
{
    if (bytes.size() <= kShownEntryBytes)
        return { bytes, false };
    size_t cut = kShownEntryBytes;
    for (int back = 0; back < 3 && (static_cast<unsigned char>(bytes[cut]) & 0xC0) == 0x80; ++back)
        --cut;
    return { bytes.substr(0, cut), true };
}
