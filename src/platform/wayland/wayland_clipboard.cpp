#include "platform/wayland/wayland_clipboard.h"
#include "platform/wayland/data_control_clipboard.h"

#include <cerrno>
#include <deque>
#include <poll.h>
#include <unistd.h>

namespace clipboard {
namespace {

std::chrono::milliseconds Now()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// Every selection the compositor announces is one ownership, numbered as
// they come. Its text comes through a pipe from the program that copied,
// which may be this one: a Fetch therefore never blocks the event loop.
class WaylandClipboard final : public Backend {
public:
    WaylandClipboard(EventLoop& loop, std::unique_ptr<wayland::DataControlClipboard> clipboard)
        : m_loop(loop)
        , m_clipboard(std::move(clipboard))
    {
    }

    ~WaylandClipboard() override
    {
        Abandon();
        if (m_listener)
            m_loop.Unwatch(m_clipboard->Fd());
    }

    Ownership Start(Listener& listener) override
    {
        m_listener = &listener;
        m_clipboard->OnSelectionChanged([this] { Tell({ Change { Current(), Now() }, std::nullopt }); });
        m_loop.Watch(m_clipboard->Fd(), [this] {
            if (!m_clipboard->Dispatch()) {
                // The compositor is gone or took the clipboard back: there
                // is nothing more to hear.
                m_loop.Unwatch(m_clipboard->Fd());
            }
        });
        return Current();
    }

    void Fetch(Ownership ownership) override
    {
        Begin(ownership);
        if (!m_transfer) {
            Tell({ std::nullopt, Offered(ownership) });
            return;
        }
        m_loop.Watch(m_transfer->fd, [this] {
            if (Progress progress = Read(); progress != Progress::More)
                Finish(progress);
        });
        m_transfer->watched = true;
        ScheduleTimeout();
    }

    Contents FetchNow() override
    {
        // Whatever the compositor has not told yet comes first; the changes
        // up to now are then no news.
        m_clipboard->Roundtrip();
        std::erase_if(m_reports, [](const Report& report) { return report.change.has_value(); });
        Ownership ownership = Current();
        Begin(ownership);
        if (!m_transfer)
            return Offered(ownership);
        Progress progress = Progress::More;
        while (progress == Progress::More) {
            pollfd wait { m_transfer->fd, POLLIN, 0 };
            int ready = poll(&wait, 1, static_cast<int>(kTransferTimeout.count()));
            if (ready == 0)
                progress = Progress::Failed;
            else if (ready > 0)
                progress = Read();
            else if (errno != EINTR)
                progress = Progress::Failed;
        }
        Contents contents = Outcome(progress);
        Abandon();
        return contents;
    }

private:
    enum class Progress { More, Done, Failed };

    // A change or the answer to a Fetch, on its way to the listener.
    struct Report {
        std::optional<Change> change;
        std::optional<Contents> answer;
    };

    struct Transfer {
        unsigned number = 0;
        Contents contents; // what is known so far
        int fd = -1;
        std::string received;
        std::chrono::steady_clock::time_point lastHeard = std::chrono::steady_clock::now();
        bool watched = false;
    };

    Ownership Current() const { return m_clipboard->Held() ? m_clipboard->SelectionNumber() : kNoOwner; }

    // What `ownership` offers, its text not yet read.
    Contents Offered(Ownership ownership) const
    {
        Contents contents = NothingOf(ownership);
        if (ownership == kNoOwner || ownership != Current())
            return contents; // over: nothing to be had from it any more
        const std::vector<std::string>& types = m_clipboard->OfferedTypes();
        contents.offersText = wayland::DataControlClipboard::TextType(types).has_value();
        for (const std::string& type : types)
            contents.offersImage = contents.offersImage || type.rfind("image/", 0) == 0;
        return contents;
    }

    void Begin(Ownership ownership)
    {
        Abandon();
        Contents contents = Offered(ownership);
        if (!contents.offersText)
            return;
        int fd = m_clipboard->Receive(*wayland::DataControlClipboard::TextType(m_clipboard->OfferedTypes()));
        if (fd < 0)
            return; // announced, and not to be had
        m_transfer = std::make_unique<Transfer>();
        m_transfer->number = ++m_transfers;
        m_transfer->contents = std::move(contents);
        m_transfer->fd = fd;
    }

    Progress Read()
    {
        char buffer[65536];
        while (true) {
            ssize_t got = read(m_transfer->fd, buffer, sizeof buffer);
            if (got > 0) {
                m_transfer->received.append(buffer, static_cast<size_t>(got));
                m_transfer->lastHeard = std::chrono::steady_clock::now();
                continue;
            }
            if (got == 0)
                return Progress::Done;
            if (errno == EINTR)
                continue;
            return errno == EAGAIN ? Progress::More : Progress::Failed;
        }
    }

    // The answer for the transfer under way, as it ended.
    Contents Outcome(Progress progress)
    {
        Contents contents = m_transfer->contents;
        // An owner that closes the pipe without sending a byte has refused,
        // as one that never writes has; there is no other way to refuse.
        if (progress == Progress::Done && !m_transfer->received.empty()) {
            contents.text = std::move(m_transfer->received);
            return contents;
        }
        // An owner that went away or was replaced meanwhile has nothing to
        // offer any more; the compositor says so once it has caught up.
        Ownership ownership = contents.ownership;
        m_clipboard->Roundtrip();
        if (Current() != ownership)
            return NothingOf(ownership);
        return contents;
    }

    void Finish(Progress progress)
    {
        Contents contents = Outcome(progress);
        Abandon();
        Tell({ std::nullopt, std::move(contents) });
    }

    // The time counts from the last byte that came, so a long text sent
    // slowly is not cut off.
    void ScheduleTimeout(std::chrono::milliseconds delay = kTransferTimeout)
    {
        m_loop.Later(delay, [this, number = m_transfer->number] {
            if (!m_transfer || m_transfer->number != number)
                return;
            auto silent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_transfer->lastHeard);
            if (silent < kTransferTimeout)
                ScheduleTimeout(kTransferTimeout - silent);
            else
                Finish(Progress::Failed);
        });
    }

    void Abandon()
    {
        if (!m_transfer)
            return;
        if (m_transfer->watched)
            m_loop.Unwatch(m_transfer->fd);
        close(m_transfer->fd);
        m_transfer.reset();
    }

    // Changes and answers reach the listener from the event loop, in the
    // order they came about, never from inside a call to the backend.
    void Tell(Report report)
    {
        m_reports.push_back(std::move(report));
        if (m_reportScheduled)
            return;
        m_reportScheduled = true;
        m_loop.Later(std::chrono::milliseconds(0), [this] {
            m_reportScheduled = false;
            while (!m_reports.empty()) {
                Report next = std::move(m_reports.front());
                m_reports.pop_front();
                if (next.change)
                    m_listener->Changed(*next.change);
                else
                    m_listener->Fetched(std::move(*next.answer));
            }
        });
    }

    EventLoop& m_loop;
    std::unique_ptr<wayland::DataControlClipboard> m_clipboard;
    Listener* m_listener = nullptr;
    std::unique_ptr<Transfer> m_transfer;
    unsigned m_transfers = 0; // transfers begun, to tell a timeout's own from a later one
    std::deque<Report> m_reports;
    bool m_reportScheduled = false;
};

}

std::unique_ptr<Backend> MakeWaylandBackend(EventLoop& loop, std::string& why)
{
    std::unique_ptr<wayland::DataControlClipboard> clipboard = wayland::DataControlClipboard::Connect(why);
    if (!clipboard)
        return nullptr;
    return std::make_unique<WaylandClipboard>(loop, std::move(clipboard));
}

}
