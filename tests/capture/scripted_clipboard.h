#pragma once

// A clipboard without a display server: the test says who copies what and
// when, and how each owner answers, and the shared clipboard code hears of
// it as it would from a desktop's backend, as late as the test says: the
// system goes on meanwhile, as it does while a busy program has not got to
// its events yet.

#include "platform/clipboard_backend.h"
#include "platform/clipboard_reports.h"

#include <functional>
#include <map>
#include <memory>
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
        bool servedElsewhere = false;    // served its one transfer to another program and left
    };

    // Every report reaches the program `lag` late.
    ScriptedClipboard(clipboard::EventLoop& loop, std::chrono::milliseconds lag = {}, bool managers = true)
        : m_lagging(loop, lag)
        , m_reports(m_lagging)
        , m_managers(managers)
    {
    }

    // No report is on its way to the program.
    bool Quiet() const { return m_lagging.Outstanding() == 0; }

    // From now on every time the test gives is counted from `epoch`, and
    // its programs are others than before.
    void StartAfresh(std::chrono::milliseconds epoch)
    {
        m_epoch = epoch;
        m_programs += 1000;
    }

    // A program takes the clipboard at `at` on the clipboard's clock; the
    // change is told from the event loop.
    Ownership Take(const Copy& copy, std::chrono::milliseconds at)
    {
        m_current = ++m_last;
        m_copies[m_current] = copy;
        m_reports.Changed({ m_current, m_epoch + at, copy.owner ? copy.owner + m_programs : 0, copy.manager });
        return m_current;
    }

    // The owner quits: the clipboard is empty.
    void Empty(std::chrono::milliseconds at)
    {
        m_current = clipboard::kNoOwner;
        m_reports.Changed({ clipboard::kNoOwner, m_epoch + at });
    }

    // The owner asked last and told to answer later does so now, also when
    // it has left the clipboard since, or taken it again.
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
    clipboard::Knowledge Knows() const override { return { m_managers }; }

    Ownership Start(Listener& listener) override
    {
        m_reports.SetListener(listener);
        return m_current;
    }

    // As on X11, a request goes to whoever owns the clipboard now: one for
    // an ownership that is over is not made.
    void Fetch(Ownership ownership) override
    {
        if (m_held == ownership)
            return; // under way
        if (ownership != m_current)
            return;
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
    class LaggingLoop final : public clipboard::EventLoop {
    public:
        LaggingLoop(clipboard::EventLoop& loop, std::chrono::milliseconds lag)
            : m_loop(loop)
            , m_lag(lag)
        {
        }
        void Watch(int fd, std::function<void()> readable) override { m_loop.Watch(fd, std::move(readable)); }
        void Unwatch(int fd) override { m_loop.Unwatch(fd); }
        void Later(std::chrono::milliseconds delay, std::function<void()> task) override
        {
            ++*m_outstanding;
            m_loop.Later(delay + m_lag, [outstanding = m_outstanding, task = std::move(task)] {
                --*outstanding;
                task();
            });
        }
        int Outstanding() const { return *m_outstanding; }

    private:
        clipboard::EventLoop& m_loop;
        std::chrono::milliseconds m_lag;
        std::shared_ptr<int> m_outstanding = std::make_shared<int>(0);
    };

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
        contents.ownerLeft = copy.servedElsewhere;
        if (copy.text && !copy.refuses && !copy.servedElsewhere)
            contents.text = copy.text;
        return contents;
    }

    LaggingLoop m_lagging;
    clipboard::Reports m_reports;
    bool m_managers;
    std::chrono::milliseconds m_epoch {};
    std::uint64_t m_programs = 0;
    Ownership m_last = clipboard::kNoOwner;
    Ownership m_current = clipboard::kNoOwner;
    std::map<Ownership, Copy> m_copies;
    std::map<Ownership, int> m_asked;
    std::optional<Ownership> m_held;
};
