#pragma once

// What the viewers may see of a copy: never a secret's text or format, and
// a text only up to its first NUL, as the program's text functions read it.
// A secret is a copy its owner marks so (a password manager's); the secrets
// of the run are remembered by their digests only, so that the same text
// offered again without the mark (a manager taking it over or putting it
// back, a bridge passing it on, or the user copying it anew) is a secret
// too. Private to the platform layer.

#include "platform/clipboard_backend.h"

#include <deque>
#include <optional>
#include <string_view>

namespace clipboard {

// What the shared rules remember of a text: enough to recognise it again
// without keeping it.
struct TextPrint {
    size_t length = 0;
    std::uint64_t digest = 0;

    // The print of a text the viewers were shown.
    static TextPrint Of(const Contents& shown) { return { shown.text->size(), shown.digest }; }
    // A text announced that could not be had.
    static TextPrint Unreadable() { return { std::string_view::npos, 0 }; }
    bool operator==(const TextPrint&) const = default;
};

class SecretTexts {
public:
    // `contents` as the viewers may see it: its text cut at the first NUL
    // and its digest taken (once: everything after this uses it), or, for
    // a secret, neither text nor the text's format, the bytes that came
    // wiped. A secret's digest is remembered.
    Contents ShownToViewers(Contents contents);

    // Told of each change as it is passed on (or skipped), in order:
    // whether `change`, which offers `shown` (ShownToViewers' answer),
    // is the secret before it taken over without its mark. A secret whose
    // text could not be had (taken over before it could be read) is
    // recognised so by what follows at once from another program; so is
    // one whose owner answered only after another program had taken it
    // over (`overtookSecret`). `unreadSecret`: `change` is such a secret
    // itself.
    bool TakesOverSecret(const Change& change, const Contents& shown, bool unreadSecret, bool overtookSecret);

    // `shown`, once TakesOverSecret said it is a secret: as a secret is shown.
    Contents Hidden(Contents shown);

private:
    bool Known(const TextPrint& print) const;

    std::deque<TextPrint> m_secrets;      // digests only: a secret's text is never kept
    std::optional<Change> m_unreadSecret; // passed on last, a secret not read
};

}
