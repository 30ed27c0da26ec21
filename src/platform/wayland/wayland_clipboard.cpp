#include "platform/wayland/wayland_clipboard.h"
#include "platform/wayland/data_control_clipboard.h"
#include "platform/clipboard_reports.h"
#include "platform/clipboard_text.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <utility>

namespace clipboard {
namespace {

// Every selection the compositor announces is one ownership, numbered as
// they come. Its text comes through a pipe from the program that copied,
// which may be this one: a Fetch therefore never blocks the event loop.
class WaylandClipboard final : public Backend {
public:
    WaylandClipboard(EventLoop& loop, std::unique_ptr<wayland::DataControlClipboard> clipboard)
        : m_loop(loop)
        , m_clipboard(std::move(clipboard))
        , m_reports(loop)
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
        m_reports.SetListener(listener);
        m_clipboard->OnSelectionChanged([this] { m_reports.Changed({ Current(), SteadyNow() }); });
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
        if (m_transfer && m_transfer->contents.ownership == ownership)
            return; // its text is on its way already
        Begin(ownership);
        if (!m_transfer) {
            m_reports.Fetched(Offered(ownership));
            return;
        }
        WatchTransfer();
        ScheduleTimeout();
    }

    Contents FetchNow() override
    {
        // Whatever the compositor has not told yet comes first; the changes
        // up to now are then no news.
        m_clipboard->Roundtrip();
        m_reports.ForgetChanges();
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
                progress = Advance();
            else if (errno != EINTR)
                progress = Progress::Failed;
        }
        Contents contents = Outcome(progress);
        Abandon();
        return contents;
    }

private:
    enum class Progress { More, Done, Failed };

    struct Transfer {
        unsigned number = 0;
        Contents contents; // what is known so far
        std::string textType;
        const TextFormat* format = nullptr;
        bool readingHint = false; // a password manager's hint comes first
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
        contents.offersText = BestTextName(types) != nullptr;
        contents.offersImage = std::any_of(types.begin(), types.end(), [](const std::string& type) { return IsImageFormat(type); });
        return contents;
    }

    void Begin(Ownership ownership)
    {
        Abandon();
        Contents contents = Offered(ownership);
        if (!contents.offersText)
            return;
        const std::vector<std::string>& types = m_clipboard->OfferedTypes();
        std::string textType = *BestTextName(types);
        bool hinted = std::find(types.begin(), types.end(), kSecretHintFormat) != types.end();
        int fd = m_clipboard->Receive(hinted ? std::string(kSecretHintFormat) : textType);
        if (fd < 0)
            return; // announced, and not to be had
        m_transfer = std::make_unique<Transfer>();
        m_transfer->number = ++m_transfers;
        m_transfer->contents = std::move(contents);
        m_transfer->textType = textType;
        m_transfer->format = FindTextFormat(textType);
        m_transfer->readingHint = hinted;
        m_transfer->fd = fd;
    }

    void WatchTransfer()
    {
        m_loop.Watch(m_transfer->fd, [this] {
            if (Progress progress = Advance(); progress != Progress::More)
                Finish(progress);
        });
        m_transfer->watched = true;
    }

    // Reads what has come; once the hint is whole, it tells whether the
    // text is a secret before the text is read (a secret's only to be
    // recognised when a manager offers it again without the mark).
    Progress Advance()
    {
        Progress progress = Read();
        if (progress == Progress::More || !m_transfer->readingHint)
            return progress;
        m_transfer->contents.secret = progress == Progress::Done && HintMeansSecret(m_transfer->received);
        m_transfer->received.clear();
        m_transfer->readingHint = false;
        bool watched = std::exchange(m_transfer->watched, false);
        if (watched)
            m_loop.Unwatch(m_transfer->fd);
        close(m_transfer->fd);
        m_transfer->fd = m_clipboard->Receive(m_transfer->textType);
        if (m_transfer->fd < 0)
            return Progress::Failed;
        if (watched)
            WatchTransfer();
        return Progress::More;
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
            contents.text = DecodeText(*m_transfer->format, std::move(m_transfer->received));
            return contents;
        }
        if (contents.secret)
            return contents;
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
        m_reports.Fetched(std::move(contents));
    }

    // The time counts from the last byte that came, so a long text sent
    // slowly is not cut off.
    void ScheduleTimeout(std::chrono::milliseconds delay = kTransferTimeout)
    {
        m_loop.Later(delay, [this, number = m_transfer->number] {
            if (!m_transfer || m_transfer->number != number)
                return;
            // What came while this program was busy counts: the owner was
            // not silent.
            if (Progress progress = Advance(); progress != Progress::More)
                return Finish(progress);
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

    EventLoop& m_loop;
    std::unique_ptr<wayland::DataControlClipboard> m_clipboard;
    Reports m_reports;
    Listener* m_listener = nullptr;
    std::unique_ptr<Transfer> m_transfer;
    unsigned m_transfers = 0; // transfers begun, to tell a timeout's own from a later one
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
