#include "platform/x11/x11_clipboard.h"
#include "platform/x11/x11_transfer.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <string>
#include <utility>
#include <unordered_map>
#include <vector>

namespace clipboard {
namespace {

// xcb allocates replies and events with malloc, so they must go back through free, not delete.
template<typename Reply>
struct Freed {
    void operator()(Reply* reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, Freed<Reply>>;
using EventPtr = std::unique_ptr<xcb_generic_event_t, Freed<xcb_generic_event_t>>;

class X11Clipboard final : public Backend {
public:
    X11Clipboard(EventLoop& loop, xcb_connection_t* connection, int screen, xcb_connection_t* toolkit, std::function<Contents()> readOwn)
        : m_loop(loop)
        , m_connection(connection)
        , m_screen(screen)
        , m_readOwn(std::move(readOwn))
    {
        if (toolkit) {
            const xcb_setup_t* setup = xcb_get_setup(toolkit);
            m_toolkitBase = setup->resource_id_base;
            m_toolkitMask = setup->resource_id_mask;
        }
    }

    ~X11Clipboard() override
    {
        if (m_watching)
            m_loop.Unwatch(xcb_get_file_descriptor(m_connection));
        xcb_disconnect(m_connection);
    }

    bool Prepare()
    {
        // Every atom this connection uses, by name, and where it is kept.
        m_atoms.textFormats.assign(TextFormats().size(), XCB_NONE);
        std::vector<std::pair<std::string, xcb_atom_t*>> table {
            { "CLIPBOARD", &m_atoms.clipboard },
            { "TARGETS", &m_atoms.targets },
            { "INCR", &m_atoms.incr },
            { "LINKWEIR_TARGETS", &m_atoms.targetsProperty },
            { "LINKWEIR_TEXT", &m_atoms.textProperty },
            { std::string(kSecretHintFormat), &m_atoms.secretHint },
            { "CLIPBOARD_MANAGER", &m_clipboardManager },
            { "WM_S" + std::to_string(m_screen), &m_windowManager },
        };
        for (size_t i = 0; i < TextFormats().size(); ++i)
            table.emplace_back(TextFormats()[i].name, &m_atoms.textFormats[i]);
        if (!Intern(table))
            return false;
        m_clientMask = xcb_get_setup(m_connection)->resource_id_mask;

        const xcb_query_extension_reply_t* xfixes = xcb_get_extension_data(m_connection, &xcb_xfixes_id);
        if (!xfixes || !xfixes->present)
            return false;
        m_xfixesEvent = xfixes->first_event;
        ReplyPtr<xcb_xfixes_query_version_reply_t> version(xcb_xfixes_query_version_reply(m_connection,
            xcb_xfixes_query_version(m_connection, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION), nullptr));
        if (!version)
            return false;
        m_eventWindow = MakeWindow(0);
        MakeSpareWindows();
        return true;
    }

    Ownership Start(Listener& listener) override
    {
        m_listener = &listener;
        xcb_xfixes_select_selection_input(m_connection, m_eventWindow, m_atoms.clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        // The manager's and the window manager's selections are followed by
        // their events rather than asked for at each change: a round trip
        // there would hold back the request for the text.
        for (xcb_atom_t followed : { m_clipboardManager, m_windowManager })
            xcb_xfixes_select_selection_input(m_connection, m_eventWindow, followed,
                XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                    | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        m_managerOwner = OwnerOf(m_clipboardManager);
        m_windowManagerOwner = OwnerOf(m_windowManager);
        AskWhoOwns();
        m_loop.Watch(xcb_get_file_descriptor(m_connection), [this] { Dispatch(); });
        m_watching = true;
        DispatchSoon(); // what came in while waiting for the answer
        return m_current;
    }

    void Fetch(Ownership ownership) override
    {
        if (m_transfer && m_transfer->ownership() == ownership)
            return; // its text is on its way already
        Begin(ownership);
        if (!m_transfer) {
            m_loop.Later(std::chrono::milliseconds(0), [this, ownership] { m_listener->Fetched(NothingOf(ownership)); });
            return;
        }
        xcb_flush(m_connection); // the owner may be waiting for just this
        ScheduleTimeout();
    }

    Contents FetchNow() override
    {
        Abandon();
        AskWhoOwns();
        DispatchSoon(); // the changes held back meanwhile
        Ownership ownership = m_current;
        if (IsToolkitWindow(m_currentOwner) && m_readOwn) {
            Contents contents = m_readOwn();
            contents.ownership = ownership;
            return contents;
        }
        Begin(ownership);
        if (!m_transfer)
            return NothingOf(ownership);
        m_waiting = true;
        auto deadline = std::chrono::steady_clock::now() + kTransferTimeout;
        unsigned piecesSeen = m_deadlines;
        while (!m_answerNow) {
            // Only the transfer is handled here; everything else waits for
            // the event loop, so that no change is reported from inside this
            // call.
            while (EventPtr event { xcb_poll_for_event(m_connection) }) {
                if (IsChange(*event)) {
                    if (IsClipboardChange(*event) && IsNews(*event) && ChangeOf(*event) != ownership)
                        EndWithWhatCame(ChangeOf(*event) == kNoOwner);
                    m_held.push_back(std::move(event));
                } else {
                    HandleTransferEvent(*event);
                }
                // Each piece of a text sent in pieces starts the wait again,
                // as it does for a transfer in the background.
                if (m_deadlines != piecesSeen) {
                    piecesSeen = m_deadlines;
                    deadline = std::chrono::steady_clock::now() + kTransferTimeout;
                }
                if (m_answerNow || !m_transfer)
                    break;
            }
            if (m_answerNow || !m_transfer)
                break;
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                TimeOut();
                break;
            }
            pollfd wait { xcb_get_file_descriptor(m_connection), POLLIN, 0 };
            poll(&wait, 1, static_cast<int>(left.count()));
            if (xcb_connection_has_error(m_connection))
                break;
        }
        m_waiting = false;
        Contents contents = m_answerNow ? std::move(*m_answerNow) : NothingOf(ownership);
        m_answerNow.reset();
        Abandon();
        return contents;
    }

private:
    // Interns the table's names, every request sent before the first
    // answer is waited for.
    bool Intern(std::span<const std::pair<std::string, xcb_atom_t*>> table)
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const auto& [name, atom] : table)
            cookies.push_back(xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(name.size()), name.c_str()));
        bool ok = true;
        for (size_t i = 0; i < table.size(); ++i) {
            ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookies[i], nullptr));
            ok = ok && reply;
            *table[i].second = reply ? reply->atom : XCB_NONE;
        }
        return ok;
    }

    // An unmapped 1x1 window that serves only as an address for events. Input-only windows must
    // have depth 0 and no border.
    xcb_window_t MakeWindow(uint32_t eventMask)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
        return window;
    }

    // The bits outside the mask are the same for all windows of one connection. With base
    // 0x02400000 and mask 0x001FFFFF, 0x02400007 is the toolkit's and 0x02600007 is not. Without a
    // toolkit the mask is 0 and the answer is false.
    bool IsToolkitWindow(xcb_window_t window) const
    {
        return m_toolkitMask && window != XCB_NONE && (window & ~m_toolkitMask) == m_toolkitBase;
    }

    // Changes the server made before it answered are in the answer, so they
    // are not reported. The owner's time stamp stays unknown.
    void AskWhoOwns()
    {
        xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(m_connection, m_atoms.clipboard);
        ReplyPtr<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(m_connection, cookie, nullptr));
        m_newsFrom = cookie.sequence;
        xcb_window_t owner = reply ? reply->owner : XCB_NONE;
        if (owner == XCB_NONE) {
            m_current = kNoOwner;
            m_currentOwner = XCB_NONE;
        } else if (m_current == kNoOwner || owner != m_currentOwner) {
            m_current = NewOwnership(owner, XCB_CURRENT_TIME);
        }
        m_currentTime = XCB_CURRENT_TIME;
    }

    // The signed difference keeps this right when the sequence numbers wrap: with m_newsFrom at
    // 0xFFFFFFFE, an event numbered 1 is 3 ahead and news, while 0xFFFFFFFD is -1 and old.
    bool IsNews(const xcb_generic_event_t& event) const { return int32_t(event.full_sequence - m_newsFrom) >= 0; }

    // Notes the owner and uses up the next number, but leaves m_current for the caller to set.
    Ownership NewOwnership(xcb_window_t owner, xcb_timestamp_t time)
    {
        m_currentOwner = owner;
        m_currentTime = time;
        return ++m_lastOwnership;
    }

    bool IsChange(const xcb_generic_event_t& event) const
    {
        return (event.response_type & 0x7F) == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY;
    }

    bool IsClipboardChange(const xcb_generic_event_t& event) const
    {
        return IsChange(event)
            && reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event).selection == m_atoms.clipboard;
    }

    // The ownership a selection event tells of. The owner setting the
    // clipboard again with its own time stamp is the same ownership.
    Ownership ChangeOf(const xcb_generic_event_t& event)
    {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.owner == XCB_NONE)
            return kNoOwner;
        if (m_current != kNoOwner && notify.owner == m_currentOwner && notify.selection_timestamp == m_currentTime)
            return m_current;
        // The number NewOwnership would give next, without taking it: after ownership 4 this is 5
        // however often it is asked, until the change is handled.
        return m_lastOwnership + 1;
    }

    // While xcb waits for a reply it may read events into its own queue, and the descriptor then
    // stays quiet about them. This makes sure that they are picked up.
    void DispatchSoon()
    {
        m_loop.Later(std::chrono::milliseconds(0), [this] { Dispatch(); });
    }

    // Held changes go first, as they came in before anything still in xcb's queue.
    void Dispatch()
    {
        if (m_waiting)
            return;
        while (!m_held.empty()) {
            // Taken off the queue before it is handled, since the listener may call FetchNow,
            // which adds to m_held.
            EventPtr event = std::move(m_held.front());
            m_held.pop_front();
            Handle(*event);
        }
        while (EventPtr event { xcb_poll_for_event(m_connection) })
            Handle(*event);
        // Requests made by the handlers, such as WatchOwner's, would otherwise sit in xcb's
        // buffer.
        xcb_flush(m_connection);
    }

    void Handle(const xcb_generic_event_t& event)
    {
        if (IsChange(event))
            HandleChange(event);
        else
            HandleTransferEvent(event);
    }

    void HandleChange(const xcb_generic_event_t& event)
    {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.selection == m_clipboardManager) {
            m_managerOwner = notify.owner;
            return;
        }
        if (notify.selection == m_windowManager) {
            m_windowManagerOwner = notify.owner;
            return;
        }
        if (notify.selection != m_atoms.clipboard || !IsNews(event))
            return;
        Ownership ownership = ChangeOf(event);
        if (ownership == kNoOwner) {
            m_current = kNoOwner;
            m_currentOwner = XCB_NONE;
        } else if (ownership != m_current) {
            m_current = NewOwnership(notify.owner, notify.selection_timestamp);
        }
        if (m_transfer && m_transfer->ownership() != m_current) {
            if (int32_t(event.full_sequence - m_transfer->FirstRequest()) < 0) {
                // The server passed the requests on after this change: the
                // new owner answers them, so it is not asked again.
                if (m_current != kNoOwner)
                    m_transfer->BelongsTo(m_current);
            } else if (m_current != kNoOwner && m_transfer->TextAskedAfter(event.full_sequence)) {
                // It passed the request for the targets on before, the one
                // for the text after: the text is the new owner's, whose
                // targets are asked for anew.
                if (m_transfer->NamesSecret())
                    AnswerSecret(m_transfer->ownership());
                m_transfer->TextBelongsTo(m_current);
            } else if (m_current == kNoOwner || m_transfer->HasText()) {
                EndWithWhatCame(m_current == kNoOwner);
            } else if (m_transfer->KnownSecret()) {
                // Told before the change, which may be a manager taking the
                // secret over without its mark.
                m_transfer->GiveUp();
                Finish();
            } else if (m_transfer->AskedBefore(event.full_sequence)) {
                // The owner had a request before it lost the clipboard,
                // and may still answer it: with its text, or with targets
                // that mark a secret.
                m_transfer->StopAsking(event.full_sequence);
                KeepLate(std::exchange(m_transfer, nullptr));
            } else {
                if (m_transfer->NamesSecret())
                    AnswerSecret(m_transfer->ownership());
                Abandon();
            }
        }
        Change change { m_current, std::chrono::milliseconds(notify.timestamp) };
        if (m_current != kNoOwner) {
            if (!IsToolkitWindow(notify.owner))
                WatchOwner(notify.owner);
            change.owner = ClientOf(notify.owner);
            change.ownerIsManager = change.owner == ClientOf(m_managerOwner);
            change.ownerIsBridge = change.owner == ClientOf(m_windowManagerOwner);
        }
        m_listener->Changed(change);
    }

    // Which program owns `window`: every window a client makes has its
    // resource base. The server gives a base that is free again to the next
    // client, so a base counts afresh once a window of it was destroyed.
    // 0 for none.
    std::uint64_t ClientOf(xcb_window_t window) const
    {
        if (window == XCB_NONE)
            return 0;
        uint32_t base = window & ~m_clientMask;
        auto found = m_clientGenerations.find(base);
        uint64_t generation = found == m_clientGenerations.end() ? 0 : found->second;
        // The addition keeps 0 free for "none" even with base 0 and generation 0. For base
        // 0x02400000 the result is 0x02400001 at first and 0x102400001 after one counted window
        // has gone.
        return (generation << 32 | base) + 1;
    }

    // Hears when the owner's window goes, which its program's going does.
    void WatchOwner(xcb_window_t window)
    {
        // Event masks are kept per client, so this leaves the owner's own mask alone. If the
        // window is already gone, the error comes back as an event of type 0, which the handlers
        // pass over.
        uint32_t mask = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(m_connection, window, XCB_CW_EVENT_MASK, &mask);
    }

    void OwnerWindowDestroyed(const xcb_generic_event_t& event)
    {
        const auto& notify = reinterpret_cast<const xcb_destroy_notify_event_t&>(event);
        // Counts up for any watched window that goes, so a program that destroys its owner window
        // but lives on also gets a new number.
        ++m_clientGenerations[notify.window & ~m_clientMask];
    }

    xcb_window_t OwnerOf(xcb_atom_t selection)
    {
        ReplyPtr<xcb_get_selection_owner_reply_t> reply(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, selection), nullptr));
        return reply ? reply->owner : XCB_NONE;
    }

    // Replaces any running transfer. m_transfer stays null when there is no owner or `ownership`
    // is out of date, and callers must check for that.
    void Begin(Ownership ownership)
    {
        Abandon();
        if (ownership == kNoOwner || ownership != m_current)
            return;
        // The transfer takes over both windows and destroys them when it ends. As each transfer
        // has its own pair, a late answer to an earlier one names another window and is not
        // mistaken for this one's.
        m_transfer = std::make_unique<X11Transfer>(m_connection, m_atoms, ownership, std::exchange(m_spareTargetsWindow, XCB_NONE),
            std::exchange(m_spareTextWindow, XCB_NONE));
        MakeSpareWindows(); // for the next copy, made while the owner answers this one
    }

    void MakeSpareWindows()
    {
        m_spareTargetsWindow = MakeWindow(0);
        // The pieces of a long text are announced as property changes on this window; the targets
        // window needs no such events.
        m_spareTextWindow = MakeWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    }

    // The ownership is over. A text that came whole is kept (a one-transfer
    // owner quits without answering for its targets). Else, when the owner
    // went away, the answer is that nothing can be had; when a newer owner
    // took over, that one's change asks afresh.
    void EndWithWhatCame(bool ownerGone)
    {
        if (m_transfer->HasText() || ownerGone) {
            m_transfer->GiveUp(ownerGone);
            Finish();
        } else {
            Abandon();
        }
    }

    // An overtaken transfer still waiting for its text, for a while.
    void KeepLate(std::unique_ptr<X11Transfer> transfer)
    {
        X11Transfer* kept = transfer.get();
        m_late.push_back(std::move(transfer));
        if (m_late.size() > 8)
            m_late.erase(m_late.begin());
        m_loop.Later(kTransferTimeout, [this, kept] {
            std::erase_if(m_late, [&](const std::unique_ptr<X11Transfer>& late) { return late.get() == kept; });
        });
    }

    void HandleLate(const xcb_generic_event_t& event)
    {
        for (auto late = m_late.begin(); late != m_late.end(); ++late) {
            if ((*late)->Handle(event) != X11Transfer::Step::Done)
                continue;
            Contents contents = (*late)->Result([this](xcb_atom_t target) { return NameOf(target); });
            m_late.erase(late);
            if (contents.text || contents.secret)
                Tell(std::move(contents));
            return;
        }
    }

    // An answer for the listener, never from inside a call to the backend.
    void Tell(Contents contents)
    {
        if (!m_waiting)
            return m_listener->Fetched(std::move(contents));
        m_loop.Later(std::chrono::milliseconds(0),
            [this, contents = std::move(contents)]() mutable { m_listener->Fetched(std::move(contents)); });
    }

    void Abandon() { m_transfer.reset(); }

    void ScheduleTimeout()
    {
        unsigned deadline = ++m_deadlines;
        m_deadline = deadline;
        m_loop.Later(kTransferTimeout, [this, deadline] {
            if (!m_transfer || m_deadline != deadline)
                return;
            // An answer that came while this program was busy counts: the
            // owner was not silent.
            Dispatch();
            if (m_transfer && m_deadline == deadline)
                TimeOut();
        });
    }

    void TimeOut()
    {
        // Marks the parts still open as failed, so that Result can be made from the others.
        m_transfer->GiveUp();
        Finish();
    }

    // Each answer and each piece of a text sent in pieces starts the wait
    // for the owner again.
    void HandleTransferEvent(const xcb_generic_event_t& event)
    {
        if ((event.response_type & 0x7F) == XCB_DESTROY_NOTIFY)
            return OwnerWindowDestroyed(event);
        if (!m_late.empty())
            HandleLate(event);
        if (!m_transfer)
            return;
        switch (m_transfer->Handle(event)) {
        case X11Transfer::Step::Waiting:
            break;
        case X11Transfer::Step::Progressed:
            if (m_waiting)
                ++m_deadlines;
            else
                ScheduleTimeout();
            break;
        case X11Transfer::Step::Done:
            Finish();
            break;
        }
    }

    void Finish()
    {
        // Result moves the text out of the transfer, so it can be taken only once. The transfer is
        // dropped before the answer goes out, which leaves the listener free to start the next
        // from inside Fetched.
        Contents contents = m_transfer->Result([this](xcb_atom_t target) { return NameOf(target); });
        Abandon();
        Answer(std::move(contents));
    }

    // An ownership whose targets marked it a secret, ended before its text
    // could be had: told before the change that ended it, since the next
    // owner, offering the same text at once, may be a manager that took
    // the secret over without its mark.
    void AnswerSecret(Ownership ownership)
    {
        Contents secret = NothingOf(ownership);
        secret.secret = true;
        Answer(std::move(secret));
    }

    void Answer(Contents contents)
    {
        if (m_waiting)
            m_answerNow = std::move(contents);
        else
            m_listener->Fetched(std::move(contents));
    }

    // Asks the server once for each atom and waits for the reply; an atom keeps its name as long
    // as the server runs. A failed lookup is remembered as an empty name. The reference stays
    // valid as the map grows.
    const std::string& NameOf(xcb_atom_t atom)
    {
        auto known = m_atomNames.find(atom);
        if (known != m_atomNames.end())
            return known->second;
        ReplyPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
        std::string name = reply ? std::string(xcb_get_atom_name_name(reply.get()), static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())))
                                 : std::string();
        return m_atomNames[atom] = std::move(name);
    }

    EventLoop& m_loop;
    xcb_connection_t* m_connection;
    int m_screen = 0;
    std::function<Contents()> m_readOwn;
    uint32_t m_toolkitBase = 0;
    uint32_t m_toolkitMask = 0;
    Listener* m_listener = nullptr;
    bool m_watching = false;

    xcb_atom_t m_clipboardManager = XCB_NONE;
    xcb_window_t m_managerOwner = XCB_NONE; // of m_clipboardManager, as its events tell
    xcb_atom_t m_windowManager = XCB_NONE; // WM_Sn: a compositor's bridge holds it too
    xcb_window_t m_windowManagerOwner = XCB_NONE; // of m_windowManager, as its events tell
    TransferAtoms m_atoms;
    uint32_t m_clientMask = 0;
    // How many watched windows were destroyed, by resource base; a base not listed counts as 0.
    std::unordered_map<uint32_t, uint64_t> m_clientGenerations;
    std::unordered_map<xcb_atom_t, std::string> m_atomNames;
    uint8_t m_xfixesEvent = 0;
    xcb_window_t m_eventWindow = XCB_NONE;
    xcb_window_t m_spareTargetsWindow = XCB_NONE;
    xcb_window_t m_spareTextWindow = XCB_NONE;
    uint32_t m_newsFrom = 0; // the first event sequence number not yet known of

    // Only goes up, also across times without an owner, so a number is not given to a second
    // ownership.
    Ownership m_lastOwnership = kNoOwner;
    Ownership m_current = kNoOwner;
    xcb_window_t m_currentOwner = XCB_NONE;
    // XCB_CURRENT_TIME stands for "not known": the next event from the same owner with a real time
    // stamp then counts as a new ownership.
    xcb_timestamp_t m_currentTime = XCB_CURRENT_TIME;

    std::unique_ptr<X11Transfer> m_transfer;
    std::vector<std::unique_ptr<X11Transfer>> m_late; // overtaken, their texts still on the way
    unsigned m_deadlines = 0; // timeouts scheduled, or in FetchNow answers seen
    unsigned m_deadline = 0;  // which of them counts
    bool m_waiting = false; // inside FetchNow
    std::optional<Contents> m_answerNow;
    std::deque<EventPtr> m_held; // changes seen inside FetchNow, reported afterwards
};

}

std::unique_ptr<Backend> MakeX11Backend(EventLoop& loop, xcb_connection_t* toolkit, std::function<Contents()> readOwn)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto backend = std::make_unique<X11Clipboard>(loop, connection, screen, toolkit, std::move(readOwn));
    if (!backend->Prepare())
        return nullptr;
    return backend;
}

}
