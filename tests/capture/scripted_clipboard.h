#pragma once

// A clipboard without a display server: the test says who copies what and
// when, and how each owner answers, and the shared clipboard code hears of
// it as it would from a desktop's backend.

#include "platform/clipboard_backend.h"
#include "platform/clipboard_reports.h"

#include <map>
#include <optional>
#include <string>
#include <utility>

class ScriptedClipboard final : public clipboard::Backend {
public:
    using Ownership = clipboard::Ownership;
    using Contents = clipboard::Contents;

    // One copy, as the owner offers it.
    struct Copy {
        std::optional<std::string> text; // none: a picture
        std::uint64_t owner = 0;         // which program; 0: cannot be told
        bool manager = false;            // says it is a clipboard manager
        bool secret = false;             // a password manager's mark
        bool refuses = false;            // announces text, never gives it
        bool answersLater = false;       // its text comes only with Answer()
    };

    explicit ScriptedClipboard(clipboard::EventLoop& loop)
        : m_reports(loop)
    {
    }

    // A program takes the clipboard at `at` on the clipboard's clock; the
    // change is told from the event loop.
    Ownership Take(const Copy& copy, std::chrono::milliseconds at)
    {
        m_current = ++m_last;
        m_copies[m_current] = copy;
        m_reports.Changed({ m_current, at, copy.owner, copy.manager });
        return m_current;
    }

    // The owner quits: the clipboard is empty.
    void Empty(std::chrono::milliseconds at)
    {
        m_current = clipboard::kNoOwner;
        m_reports.Changed({ clipboard::kNoOwner, at });
    }

    // The owner asked last and told to answer later does so now, also when
    // it has left the clipboard since.
    void Answer()
    {
        if (m_held)
            m_reports.Fetched(ContentsOf(*std::exchange(m_held, std::nullopt)));
    }

    int TimesAsked(Ownership ownership) const
    {
        auto found = m_asked.find(ownership);
        return found == m_asked.end() ? 0 : found->second;
    }

    // Backend
    Ownership Start(Listener& listener) override
    {
        m_reports.SetListener(listener);
        return m_current;
    }

    void Fetch(Ownership ownership) override
    {
        if (m_held == ownership)
            return; // under way
        m_held.reset();
        ++m_asked[ownership];
        if (m_copies.contains(ownership) && m_copies[ownership].answersLater)
            m_held = ownership;
        else
            m_reports.Fetched(ContentsOf(ownership));
    }

    Contents FetchNow() override
    {
        m_held.reset();
        m_reports.ForgetChanges();
        ++m_asked[m_current];
        return ContentsOf(m_current);
    }

private:
    Contents ContentsOf(Ownership ownership)
    {
        Contents contents = clipboard::NothingOf(ownership);
        auto found = m_copies.find(ownership);
        if (found == m_copies.end())
            return contents;
        const Copy& copy = found->second;
        contents.offersText = copy.text.has_value();
        contents.offersImage = !copy.text;
        contents.secret = copy.secret;
        if (copy.text && !copy.refuses)
            contents.text = copy.text;
        return contents;
    }

    clipboard::Reports m_reports;
    Ownership m_last = clipboard::kNoOwner;
    Ownership m_current = clipboard::kNoOwner;
    std::map<Ownership, Copy> m_copies;
    std::map<Ownership, int> m_asked;
    std::optional<Ownership> m_held;
};
