#pragma once

// Changes and answers on their way from a backend to its listener: told
// from the event loop, in the order they came about, never from inside a
// call to the backend. Private to the platform layer.

#include "platform/clipboard_backend.h"

#include <deque>
#include <memory>
#include <variant>

namespace clipboard {

class Reports {
public:
    explicit Reports(EventLoop& loop)
        : m_loop(loop)
    {
    }

    void SetListener(Backend::Listener& listener) { m_listener = &listener; }

    void Changed(const Change& change) { Add(change); }
    void Fetched(Contents contents) { Add(std::move(contents)); }

    // Changes not told yet that a caller has learnt of another way (a
    // FetchNow): they are no news any more.
    void ForgetChanges()
    {
        std::erase_if(m_reports, [](const Report& report) { return std::holds_alternative<Change>(report); });
    }

private:
    using Report = std::variant<Change, Contents>;

    void Add(Report report)
    {
        m_reports.push_back(std::move(report));
        if (m_scheduled)
            return;
        m_scheduled = true;
        // The task may outlive a backend that is replaced (in the tests).
        m_loop.Later(std::chrono::milliseconds(0), [this, alive = std::weak_ptr<int>(m_alive)] {
            if (alive.expired())
                return;
            m_scheduled = false;
            while (!m_reports.empty() && m_listener) {
                Report next = std::move(m_reports.front());
                m_reports.pop_front();
                if (auto* change = std::get_if<Change>(&next))
                    m_listener->Changed(*change);
                else
                    m_listener->Fetched(std::move(std::get<Contents>(next)));
            }
        });
    }

    EventLoop& m_loop;
    Backend::Listener* m_listener = nullptr;
    std::deque<Report> m_reports;
    bool m_scheduled = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
};

}
