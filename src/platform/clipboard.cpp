#include "platform/clipboard.h"
#include "platform/clipboard_backend.h"
#include "platform/window.h"

#include <deque>
#include <functional>
#include <string_view>
#include <utility>

using namespace clipboard;

namespace {

// What the take-over check remembers of a text: enough to recognise it
// again without keeping it.
struct TextPrint {
    size_t length = 0;
    size_t digest = 0;

    static TextPrint Of(std::string_view text) { return { text.size(), std::hash<std::string_view> {}(text) }; }
    bool operator==(const TextPrint&) const = default;
};

// A clipboard manager keeps a copy of what was copied and takes the
// clipboard over when its owner goes away (the program copied from quits).
constexpr std::chrono::milliseconds kTakeOverTime { 1000 };

constexpr HGLOBAL kTextHandle = 1;

// The program only reads the clipboard. Each change the backend reports is
// passed down the viewer chain once, as one WM_DRAWCLIPBOARD, with the
// contents of that very ownership fetched once beforehand; the viewers'
// IsClipboardFormatAvailable and GetClipboardData answer from them.
class SharedClipboard final : public Backend::Listener {
public:
    HWND Join(HWND hWnd)
    {
        Start();
        HWND previous = m_head;
        m_head = hWnd;
        // The new viewer looks at the clipboard before the call returns;
        // a change on its way is then no news.
        Contents contents = FetchNow();
        std::erase_if(m_queue, [&](const Pending& pending) { return pending.change.ownership == contents.ownership; });
        PassOn(std::move(contents));
        ScheduleDelivery(); // what changed while it looked (a box open, say)
        return previous;
    }

    BOOL Leave(HWND remove, HWND next)
    {
        if (m_head == remove) {
            m_head = next;
            return TRUE;
        }
        if (m_head)
            SendMessage(m_head, WM_CHANGECBCHAIN, remove, MAKELPARAM(next, 0));
        return TRUE;
    }

    HWND Head() const { return m_head; }

    BOOL Open(HWND)
    {
        if (m_open)
            return FALSE;
        m_open = true;
        return TRUE;
    }

    BOOL Close()
    {
        if (!m_open)
            return FALSE;
        m_open = false;
        m_read.reset();
        return TRUE;
    }

    BOOL Offers(UINT format) const
    {
        const Contents& contents = Current();
        switch (format) {
        // Text is offered as plain and as OEM text, as the old clipboard
        // made one from the other; there is no display text.
        case CF_TEXT:
        case CF_OEMTEXT:
            return contents.offersText ? TRUE : FALSE;
        case CF_BITMAP:
            return contents.offersImage ? TRUE : FALSE;
        default:
            return FALSE;
        }
    }

    HGLOBAL Data(UINT format)
    {
        if (!m_open || format != CF_TEXT)
            return 0;
        // Outside a notification the text is fetched when first asked for
        // and kept while the clipboard stays open.
        if (!m_delivering && !m_read && m_backend) {
            Ownership known = m_latest;
            m_read = FetchNow();
            Remember(*m_read);
            if (m_read->ownership != known) {
                // Its change is not reported any more: the viewers hear of
                // it once the clipboard is closed.
                m_lostAt.reset();
                m_queue.push_back({ { m_read->ownership, {} }, *m_read });
                ScheduleDelivery();
            }
        }
        return Current().text ? kTextHandle : 0;
    }

    void* Lock(HGLOBAL memory)
    {
        const Contents& contents = Current();
        if (memory != kTextHandle || !m_open || !contents.text)
            return nullptr;
        return const_cast<char*>(contents.text->c_str());
    }

    // Backend::Listener
    void Changed(const Change& change) override
    {
        if (SameOwnershipSeen(change))
            return;
        m_latest = change.ownership;
        DropOvertaken();
        Pending pending { change, std::nullopt };
        if (change.ownership == kNoOwner)
            pending.contents = Contents {};
        else if (m_head)
            m_backend->Fetch(change.ownership);
        else
            pending.contents = NothingOf(change.ownership); // nobody looks: nothing to fetch
        m_queue.push_back(std::move(pending));
        ScheduleDelivery();
    }

    void Fetched(Contents contents) override
    {
        if (m_queue.empty() || m_queue.back().contents || m_queue.back().change.ownership != contents.ownership)
            return; // abandoned: overtaken, or delivered by a viewer joining
        m_queue.back().contents = Cut(std::move(contents));
        ScheduleDelivery();
    }

private:
    struct Pending {
        Change change;
        std::optional<Contents> contents;
    };

    void Start()
    {
        if (m_backend)
            return;
        m_loop = &ToolkitEventLoop();
        m_backend = MakeBackend(*m_loop);
        m_latest = m_backend->Start(*this);
    }

    Contents FetchNow()
    {
        DropOvertaken();
        Contents contents = Cut(m_backend->FetchNow());
        m_latest = contents.ownership;
        return contents;
    }

    const Contents& Current() const
    {
        if (m_delivering && m_delivered)
            return *m_delivered;
        if (m_read)
            return *m_read;
        return m_known;
    }

    // The text as the program's text functions see it: up to its first NUL.
    static Contents Cut(Contents contents)
    {
        if (contents.text) {
            if (size_t nul = contents.text->find('\0'); nul != std::string::npos) {
                contents.text->resize(nul);
                contents.text->shrink_to_fit();
            }
        }
        return contents;
    }

    void Remember(const Contents& contents)
    {
        m_known = { contents.ownership, contents.offersText, contents.offersImage, std::nullopt };
        if (contents.text)
            m_lastText = TextPrint::Of(*contents.text);
    }

    void ScheduleDelivery()
    {
        if (m_deliveryScheduled)
            return;
        m_deliveryScheduled = true;
        m_loop->Later(std::chrono::milliseconds(0), [this] {
            m_deliveryScheduled = false;
            Deliver();
        });
    }

    // Passes on every change whose contents have come, oldest first. A
    // message box shown by a viewer holds the rest back: what changes
    // meanwhile waits its turn here, and this loop takes it up when the
    // viewer returns.
    void Deliver()
    {
        if (m_delivering)
            return;
        while (!m_queue.empty() && m_queue.front().contents) {
            Pending next = std::move(m_queue.front());
            m_queue.pop_front();
            if (ManagerTookOver(next.change, *next.contents))
                continue;
            PassOn(std::move(*next.contents));
        }
    }

    // The rules by which a change is no new copy.

    // An owner may take the clipboard again by the time stamp it already
    // holds it by, and a change may come after FetchNow found its ownership.
    bool SameOwnershipSeen(const Change& change) const { return change.ownership == m_latest; }

    // A change whose contents have not come yet when a newer one is
    // reported: its owner has lost the clipboard, and a transfer asked for
    // now would bring the newer owner's text, which that one's change passes
    // on.
    void DropOvertaken()
    {
        if (!m_queue.empty() && !m_queue.back().contents)
            m_queue.pop_back();
    }

    // An owner that takes over right after the last one went away, offering
    // the text last read, is a clipboard manager keeping that text.
    bool ManagerTookOver(const Change& change, const Contents& contents)
    {
        if (change.ownership == kNoOwner) {
            m_lostAt = change.at;
            return false; // the viewers look, and find nothing
        }
        std::optional<std::chrono::milliseconds> lostAt = std::exchange(m_lostAt, std::nullopt);
        if (!lostAt || change.at - *lostAt > kTakeOverTime || !contents.text || !m_lastText
            || TextPrint::Of(*contents.text) != *m_lastText)
            return false;
        Remember(contents);
        return true;
    }

    void PassOn(Contents contents)
    {
        Remember(contents);
        std::optional<Contents> outer = std::exchange(m_delivered, std::move(contents));
        bool wasDelivering = std::exchange(m_delivering, true);
        SendMessage(m_head, WM_DRAWCLIPBOARD, 0, 0);
        m_delivering = wasDelivering;
        m_delivered = std::move(outer); // the text goes with the notification
    }

    EventLoop* m_loop = nullptr;
    std::unique_ptr<Backend> m_backend;
    HWND m_head = 0;
    bool m_open = false;

    Ownership m_latest = kNoOwner;       // the ownership reported last
    std::deque<Pending> m_queue;         // only the newest may still wait for its contents
    bool m_deliveryScheduled = false;
    bool m_delivering = false;
    std::optional<Contents> m_delivered; // what the notification under way shows
    std::optional<Contents> m_read;      // fetched outside a notification, while open
    Contents m_known;                    // the formats of the ownership looked at last
    std::optional<TextPrint> m_lastText;
    std::optional<std::chrono::milliseconds> m_lostAt;
};

SharedClipboard& Shared()
{
    static SharedClipboard* clipboard = new SharedClipboard; // outlives every window
    return *clipboard;
}

}

HWND SetClipboardViewer(HWND hWnd) { return Shared().Join(hWnd); }
BOOL ChangeClipboardChain(HWND remove, HWND next) { return Shared().Leave(remove, next); }
HWND GetClipboardViewer() { return Shared().Head(); }
BOOL IsClipboardFormatAvailable(UINT format) { return Shared().Offers(format); }
BOOL OpenClipboard(HWND hWnd) { return Shared().Open(hWnd); }
HGLOBAL GetClipboardData(UINT format) { return Shared().Data(format); }
BOOL CloseClipboard() { return Shared().Close(); }
void* GlobalLock(HGLOBAL memory) { return Shared().Lock(memory); }
BOOL GlobalUnlock(HGLOBAL memory) { return memory == kTextHandle ? TRUE : FALSE; }
