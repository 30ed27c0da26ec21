#include "platform/clipboard.h"
#include "platform/clipboard_backend.h"
#include "platform/window.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_set>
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

// A clipboard manager (xclipboard, a compositor's bridge between two
// clipboards) takes each copy over as soon as it has read it: within a few
// milliseconds, where a person copying the same text again in another
// program takes far longer. Judged on the system's clock where it has one,
// so that it does not matter how soon this program got to either change.
// Once a program has been seen taking a copy over or putting one back, it
// is known as a manager for as long as it runs, whatever the time.
constexpr std::chrono::milliseconds kAtOnce { 50 };
// When the clipboard empties (the program copied from quits), a manager
// puts a text it keeps back within this time; some look only twice a
// second. The same time is given to a manager that took an owner's one
// transfer before this program could have it, to offer the text itself.
constexpr std::chrono::milliseconds kPutBackTime { 1000 };
// How long a copy whose one transfer went to another program waits for a
// manager to offer it when nothing at all changes meanwhile, on this
// program's clock: long enough for a manager on a busy machine, whose offer
// is then judged on the system's clock.
constexpr std::chrono::milliseconds kStandInWait { 5000 };
// The texts a manager may put back: those of the last few copies.
constexpr size_t kRecentTexts = 16;
// The secrets recognised again when a manager offers them without their
// mark.
constexpr size_t kSecretsKept = 32;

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
        if (change.ownership != kNoOwner) {
            MeetStandIns(change);
            pending.overtook = DropOvertaken(&change);
        }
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
            return LateAnswer(std::move(contents));
        bool unserved = contents.ownerLeft && contents.offersText && !contents.text && !contents.secret;
        waiting->secretUnread = contents.secret && !contents.text;
        waiting->contents = Screen(std::move(contents));
        if (unserved) {
            // Its one transfer went to someone else, most likely a manager
            // that offers the text itself in a moment: that offer stands
            // for this copy. Said to be lost when something else comes
            // instead, or nothing at all.
            waiting->standIn = true;
            Ownership ownership = waiting->change.ownership;
            m_loop->Later(kStandInWait, [this, ownership, alive = std::weak_ptr<int>(m_alive)] {
                if (alive.expired())
                    return;
                for (Pending& pending : m_queue) {
                    if (pending.change.ownership == ownership)
                        pending.standIn = false;
                }
                ScheduleDelivery();
            });
        }
        ScheduleDelivery();
    }

private:
    struct Pending {
        Change change;
        std::optional<Contents> contents;
        bool untimed = false;  // found by a fetch, not reported: when it came is not known
        bool overtook = false; // came while another ownership was being read
        bool standIn = false;  // its owner left unread: waits for a newer change to stand for it
        bool late = false;     // an overtaken ownership's text, answered after the change that overtook it
        bool secretUnread = false; // a secret whose text could not be had
        bool takesOverSecret = false; // overtook a secret at once
    };

    // An ownership overtaken while its text was asked for, whose owner may
    // still answer.
    struct Overtaken {
        Change change;
        Ownership by = kNoOwner;              // the ownership that overtook it
        std::optional<TextPrint> byDelivered; // what that one was passed on with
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
        m_knows = m_backend->Knows();
        m_latest = m_backend->Start(*this);
    }

    Contents FetchNow()
    {
        DropOvertaken(nullptr);
        Contents contents = Screen(m_backend->FetchNow());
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
    // A secret is seen as no text at all; so is the text of a secret seen
    // before, offered again without its mark (by a manager that took it
    // over or puts it back, or a bridge passing it on), remembered only by
    // its digest.
    Contents Screen(Contents contents)
    {
        if (contents.text) {
            TextPrint print = TextPrint::Of(*contents.text);
            bool known = std::find(m_secrets.begin(), m_secrets.end(), print) != m_secrets.end();
            if (contents.secret && !known) {
                m_secrets.push_back(print);
                if (m_secrets.size() > kSecretsKept)
                    m_secrets.pop_front();
            }
            contents.secret = contents.secret || known;
        }
        if (contents.secret) {
            if (contents.text)
                std::fill(contents.text->begin(), contents.text->end(), '\0');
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
        while (!m_queue.empty() && m_queue.front().contents && !m_queue.front().standIn) {
            Pending next = std::move(m_queue.front());
            m_queue.pop_front();
            TakenOverSecret(next);
            if (next.untimed) {
                m_previousAt.reset();
                m_emptiedAt.reset();
            } else if (next.late) {
                // A copy of its own, made before the change that overtook it.
                m_previousAt = next.change.at;
                m_previousOwner = next.change.owner;
                m_emptiedAt.reset();
            } else if (ManagerTookOver(next.change, *next.contents, next.overtook)) {
                continue;
            }
            if (next.overtook && next.contents->text) {
                for (auto& [ownership, overtaken] : m_overtaken) {
                    if (overtaken.by == next.change.ownership)
                        overtaken.byDelivered = TextPrint::Of(*next.contents->text);
                }
            }
            PassOn(std::move(*next.contents));
        }
    }

    // A secret whose text could not be had (taken over before it could be
    // read) is recognised by what follows at once from another program:
    // that is the secret taken over without its mark.
    void TakenOverSecret(Pending& next)
    {
        if (next.secretUnread) {
            m_unreadSecret = next.change;
            return;
        }
        std::optional<Change> secret = std::exchange(m_unreadSecret, std::nullopt);
        if (next.takesOverSecret)
            secret = next.change;
        if (!secret || !next.contents->text || next.change.ownership == kNoOwner || next.change.at - secret->at >= kAtOnce
            || (next.change.owner != 0 && next.change.owner == secret->owner))
            return;
        next.contents->secret = true;
        *next.contents = Screen(std::move(*next.contents));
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
    // then that copy, whatever was looked at before. So is what follows an
    // owner that left before it could be read.
    bool DropOvertaken(const Change* by)
    {
        return std::erase_if(m_queue, [&](const Pending& pending) {
            if (pending.contents && !pending.standIn)
                return false;
            if (by && !pending.standIn) {
                m_overtaken[pending.change.ownership] = { pending.change, by->ownership, std::nullopt };
                while (m_overtaken.size() > kRecentTexts)
                    m_overtaken.erase(m_overtaken.begin());
            }
            return true;
        }) > 0;
    }

    // A copy whose one transfer went to another program is stood for by
    // the next program to take the clipboard, when that one is a manager
    // offering it: one seen as a manager before, or another program than
    // the copy's within the put-back time on the system's clock, however
    // late this program hears of either. Any other change comes after that
    // copy, which is then said to be lost.
    void MeetStandIns(const Change& change)
    {
        for (Pending& pending : m_queue) {
            if (!pending.standIn)
                continue;
            bool otherProgram = change.owner == 0 || change.owner != pending.change.owner;
            bool known = change.ownerIsManager || (change.owner != 0 && m_managers.contains(change.owner));
            bool soon = change.at - pending.change.at <= kPutBackTime;
            if (!otherProgram || (!known && !soon))
                pending.standIn = false;
        }
    }

    // The text of an ownership that was overtaken, which its owner had been
    // asked for before it lost the clipboard and sent in full: that copy
    // counts, unless the ownership that overtook it was passed on with
    // the same text in its stead.
    void LateAnswer(Contents contents)
    {
        auto found = m_overtaken.find(contents.ownership);
        if (found == m_overtaken.end() || (!contents.text && !contents.secret))
            return;
        Overtaken overtaken = std::move(found->second);
        m_overtaken.erase(found);
        if (contents.secret && !contents.text) {
            // Whatever overtook it at once offers that secret.
            for (Pending& pending : m_queue) {
                if (pending.change.ownership == overtaken.by && pending.change.at - overtaken.change.at < kAtOnce)
                    pending.takesOverSecret = true;
            }
            return;
        }
        contents = Screen(std::move(contents));
        if (!contents.text)
            return;
        if (overtaken.byDelivered) {
            if (*overtaken.byDelivered == TextPrint::Of(*contents.text))
                return;
        } else {
            // Not passed on yet: the one that overtook it is judged as what
            // follows this copy (a manager taking it over, say).
            for (Pending& pending : m_queue) {
                if (pending.change.ownership == overtaken.by)
                    pending.overtook = false;
            }
        }
        Pending late { overtaken.change, std::move(contents) };
        late.late = true;
        m_queue.push_front(std::move(late));
        ScheduleDelivery();
    }

    // A manager's take-over: another program than the owner before offering
    // the text last looked at, at once; or a program known as a manager
    // offering it again at any time. A manager putting a text back when the
    // clipboard empties: the last text within the put-back time, by another
    // program than the one that left, or an older one of the recent texts
    // by a program known as a manager, since a person copying an earlier
    // text again right after quitting a program is a copy. A manager's offer
    // of the last text later on is not the change before the next one: a
    // compositor's bridge passes the user's copying the same text again on
    // to X11 a moment before Wayland tells of it. An ownership that overtook
    // one being read offers that copy, taken over before it could be read:
    // it is no take-over. Where the system has no managers, none of this
    // applies.
    bool ManagerTookOver(const Change& change, const Contents& contents, bool overtook)
    {
        std::optional<std::chrono::milliseconds> previousAt = std::exchange(m_previousAt, change.at);
        std::uint64_t previousOwner = std::exchange(m_previousOwner, change.owner);
        if (change.ownership == kNoOwner) {
            m_emptiedAt = change.at;
            m_leftOwner = previousOwner;
            return false; // the viewers look, and find nothing
        }
        std::optional<std::chrono::milliseconds> emptiedAt = std::exchange(m_emptiedAt, std::nullopt);
        if (!contents.offersText || overtook || !m_knows.managers)
            return false;
        // A manager taking over a text that could not be had cannot have it
        // either: that is no second copy. Once the clipboard has emptied,
        // another text that cannot be had is another copy.
        if (!contents.text && emptiedAt)
            return false;
        TextPrint print = contents.text ? TextPrint::Of(*contents.text) : TextPrint::Unreadable();
        bool known = change.ownerIsManager || (change.owner != 0 && m_managers.contains(change.owner));
        // A program copying its own text again is no manager.
        bool otherOwner = change.owner == 0 || change.owner != previousOwner;
        bool atOnce = previousAt && change.at - *previousAt < kAtOnce && otherOwner;
        bool last = m_lastText && print == *m_lastText;
        if (last && known && !atOnce) {
            m_previousAt = previousAt;
            m_previousOwner = previousOwner;
            m_emptiedAt = emptiedAt;
            return true;
        }
        bool takenOver = last && atOnce;
        bool recent = std::find(m_recentTexts.begin(), m_recentTexts.end(), print) != m_recentTexts.end();
        bool putBack = emptiedAt && change.at - *emptiedAt <= kPutBackTime
            && (change.owner == 0 || change.owner != m_leftOwner) && (last || (recent && known));
        if (!takenOver && !putBack)
            return false;
        if (change.owner != 0)
            m_managers.insert(change.owner);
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
    Knowledge m_knows;
    std::optional<TextPrint> m_lastText;
    std::deque<TextPrint> m_recentTexts;
    std::deque<TextPrint> m_secrets;     // digests only: a secret's text is never kept
    std::optional<std::chrono::milliseconds> m_previousAt; // the change delivered last
    std::optional<std::chrono::milliseconds> m_emptiedAt;  // when it was the clipboard emptying
    std::uint64_t m_previousOwner = 0;
    std::uint64_t m_leftOwner = 0;       // the owner before the clipboard emptied
    std::unordered_set<std::uint64_t> m_managers; // programs seen taking over or putting back
    std::map<Ownership, Overtaken> m_overtaken;
    std::optional<Change> m_unreadSecret; // delivered last, a secret not read
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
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
