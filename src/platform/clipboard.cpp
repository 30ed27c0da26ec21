#include "platform/clipboard.h"
#include "platform/clipboard_backend.h"
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/interceptor.h"

using namespace clipboard;

namespace {

// What the take-over rules remember of a text: enough to recognise it
// again without keeping it.
struct TextPrint {
    size_t length = 0;
    size_t digest = 0;

    static TextPrint Of(std::string_view text) { return { text.size(), std::hash<std::string_view> {}(text) }; }
    // A text announced that could not be had.
    static TextPrint Unreadable() { return { std::string_view::npos, 0 }; }
    bool operator==(const TextPrint&) const = default;
};

// A clipboard manager (xclipboard, CopyQ, a compositor's bridge between
// two clipboards) takes each copy over as soon as it has read it: well
// within this time, where a user copying the same text again takes longer.
constexpr std::chrono::milliseconds kAtOnce { 200 };
// When the clipboard empties (the program copied from quits), a manager
// puts a text it keeps back within this time; some look only twice a
// second.
constexpr std::chrono::milliseconds kPutBackTime { 1000 };
// The texts a manager may put back: those of the last few copies.
constexpr size_t kRecentTexts = 16;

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
                m_emptiedAt.reset();
                m_queue.push_back({ { m_read->ownership, {} }, *m_read, true });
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
        Pending pending { change, std::nullopt };
        // The clipboard going empty overtakes nothing: what is being read
        // still comes, from an owner that served it and left.
        if (change.ownership != kNoOwner)
            pending.overtook = DropOvertaken();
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
        auto waiting = std::find_if(m_queue.begin(), m_queue.end(), [](const Pending& pending) { return !pending.contents; });
        if (waiting == m_queue.end() || waiting->change.ownership != contents.ownership)
            return; // abandoned: overtaken, or delivered by a viewer joining
        waiting->contents = Cut(std::move(contents));
        ScheduleDelivery();
    }

private:
    struct Pending {
        Change change;
        std::optional<Contents> contents;
        bool untimed = false;  // found by a fetch, not reported: when it came is not known
        bool overtook = false; // came while another ownership was being read
    };

    void Start()
    {
        if (m_backend)
            return;
        m_loop = &ToolkitEventLoop();
        if (Interceptor* interceptor = ActiveInterceptor())
            m_backend = interceptor->MakeClipboardBackend(*m_loop);
        if (!m_backend)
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
    // A secret is seen as no text at all.
    static Contents Cut(Contents contents)
    {
        if (contents.secret) {
            contents.text.reset();
            contents.offersText = false;
        }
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
        m_known = { contents.ownership, contents.offersText, contents.offersImage, std::nullopt, false };
        if (contents.offersText && !contents.text)
            m_lastText = TextPrint::Unreadable();
        if (contents.text) {
            m_lastText = TextPrint::Of(*contents.text);
            m_recentTexts.push_back(*m_lastText);
            if (m_recentTexts.size() > kRecentTexts)
                m_recentTexts.pop_front();
        }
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
            if (next.untimed) {
                m_previousAt.reset();
                m_emptiedAt.reset();
            } else if (ManagerTookOver(next.change, *next.contents, next.overtook)) {
                continue;
            }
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
    // on. The clipboard emptying may have come between. The newer owner
    // may be a manager that took the copy over at once: what it offers is
    // then that copy, whatever was looked at before.
    bool DropOvertaken()
    {
        return std::erase_if(m_queue, [](const Pending& pending) { return !pending.contents; }) > 0;
    }

    // A manager's take-over: another program than the owner before offering
    // the text last looked at, at once; or a manager offering it again at
    // any time. A manager putting a text back when the clipboard empties:
    // the last text at once, or an older one of the recent texts within the
    // put-back time, since a user copying again soon copies the last text.
    // A manager's offer of the last text later on is not the change before
    // the next one: a compositor's bridge passes the user's copying the same
    // text again on to X11 a moment before Wayland tells of it. An
    // ownership that overtook one being read offers that copy, taken over
    // before it could be read: it is no take-over.
    bool ManagerTookOver(const Change& change, const Contents& contents, bool overtook)
    {
        std::optional<std::chrono::milliseconds> previousAt = std::exchange(m_previousAt, change.at);
        std::uint64_t previousOwner = std::exchange(m_previousOwner, change.owner);
        if (change.ownership == kNoOwner) {
            m_emptiedAt = change.at;
            return false; // the viewers look, and find nothing
        }
        std::optional<std::chrono::milliseconds> emptiedAt = std::exchange(m_emptiedAt, std::nullopt);
        if (!contents.offersText || overtook)
            return false;
        // A manager taking over a text that could not be had cannot have it
        // either: that is no second copy. Once the clipboard has emptied,
        // another text that cannot be had is another copy.
        if (!contents.text && emptiedAt)
            return false;
        TextPrint print = contents.text ? TextPrint::Of(*contents.text) : TextPrint::Unreadable();
        // A program copying its own text again is no manager.
        bool otherOwner = change.owner == 0 || change.owner != previousOwner;
        bool atOnce = previousAt && change.at - *previousAt <= kAtOnce && otherOwner;
        bool last = m_lastText && print == *m_lastText;
        if (last && change.ownerIsManager && !atOnce) {
            m_previousAt = previousAt;
            m_previousOwner = previousOwner;
            m_emptiedAt = emptiedAt;
            return true;
        }
        bool takenOver = last && atOnce;
        bool putBack = emptiedAt && change.at - *emptiedAt <= kPutBackTime && !last
            && std::find(m_recentTexts.begin(), m_recentTexts.end(), print) != m_recentTexts.end();
        if (!takenOver && !putBack)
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
    std::deque<TextPrint> m_recentTexts;
    std::optional<std::chrono::milliseconds> m_previousAt; // the change delivered last
    std::optional<std::chrono::milliseconds> m_emptiedAt;  // when it was the clipboard emptying
    std::uint64_t m_previousOwner = 0;
};

SharedClipboard*& SharedPointer()
{
    static SharedClipboard* clipboard = new SharedClipboard; // outlives every window
    return clipboard;
}

// A test standing in for the desktop's clipboard has it made anew; whatever
// the old one still has scheduled finds it where it was, so it is kept.
SharedClipboard& Shared()
{
    static unsigned generation = 0;
    Interceptor* interceptor = ActiveInterceptor();
    if (interceptor && interceptor->ClipboardGeneration() != generation) {
        generation = interceptor->ClipboardGeneration();
        static auto* retired = new std::vector<SharedClipboard*>;
        retired->push_back(SharedPointer());
        SharedPointer() = new SharedClipboard;
    }
    return *SharedPointer();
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
