/*
 * Turns a copy as it was read into what viewers may see, and recognises earlier secrets by length
 * and digest. ShownToViewers takes the digest that Hidden files, so it has to come first.
 * TakesOverSecret carries an unread secret over to the next change, so it depends on being told of
 * changes in order.
 */
#include "platform/clipboard_secrets.h"

#include "platform/clipboard_managers.h"
#include "platform/text_digest.h"

#include <algorithm>
#include <utility>

namespace clipboard {

namespace {

// The secrets recognised again when a manager offers them without their
// mark.
constexpr size_t kSecretsKept = 32;

// The text as the program's text functions see it: up to its first NUL.
void CutAtFirstNul(std::string& text)
{
    if (size_t nul = text.find('\0'); nul != std::string::npos) {
        text.resize(nul);
        text.shrink_to_fit();
    }
}

}

bool SecretTexts::Known(const TextPrint& print) const
{
    return std::find(m_secrets.begin(), m_secrets.end(), print) != m_secrets.end();
}

Contents SecretTexts::ShownToViewers(Contents contents)
{
    if (contents.text) {
        // A secret's bytes after a NUL are wiped with the rest below.
        std::string_view shown(contents.text->data(), std::min(contents.text->find('\0'), contents.text->size()));
        contents.digest = TextDigest::Of(shown);
        // Compared by the part before the first NUL: "ab\0cd" has length 2 here and so matches a
        // secret "ab".
        contents.secret = contents.secret || Known({ shown.size(), contents.digest });
    }
    if (contents.secret)
        return Hidden(std::move(contents));
    if (contents.text)
        CutAtFirstNul(*contents.text);
    return contents;
}

Contents SecretTexts::Hidden(Contents contents)
{
    contents.secret = true;
    if (contents.text) {
        TextPrint print { std::min(contents.text->find('\0'), contents.text->size()), contents.digest };
        // A secret met again is not filed twice, so repeats push no other out; it keeps its old
        // place, and the 33rd distinct one drops the oldest.
        if (!Known(print)) {
            m_secrets.push_back(print);
            if (m_secrets.size() > kSecretsKept)
                m_secrets.pop_front();
        }
        std::fill(contents.text->begin(), contents.text->end(), '\0');
        contents.text.reset();
    }
    contents.digest = 0;
    contents.offersText = false;
    return contents;
}

bool SecretTexts::TakesOverSecret(const Change& change, const Contents& shown, bool unreadSecret, bool overtookSecret)
{
    if (unreadSecret) {
        m_unreadSecret = change;
        return false;
    }
    // Cleared whatever the outcome: an unread secret is held against the very next change and no
    // later one.
    std::optional<Change> secret = std::exchange(m_unreadSecret, std::nullopt);
    if (overtookSecret)
        secret = change;
    return secret && shown.text && change.ownership != kNoOwner && change.at - secret->at < kAtOnce
        && !(change.owner != 0 && change.owner == secret->owner);
}

}
