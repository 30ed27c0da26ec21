#include "platform/x11/x11_clipboard.h"

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <poll.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <span>
#include <utility>
#include <unordered_map>
#include <vector>

namespace clipboard {
namespace {

template<typename Reply>
struct Freed {
    void operator()(Reply* reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPtr = std::unique_ptr<Reply, Freed<Reply>>;
using EventPtr = std::unique_ptr<xcb_generic_event_t, Freed<xcb_generic_event_t>>;

enum class Part { Waiting, Had, Failed };

// The forms of text asked for, best first. UTF8_STRING and the MIME form
// come as the owner's bytes; STRING is Latin-1 by convention and is turned
// into UTF-8 like all the program's text.
struct TextTargets {
    xcb_atom_t utf8 = XCB_NONE;
    xcb_atom_t mimeUtf8 = XCB_NONE;
    xcb_atom_t text = XCB_NONE;
    xcb_atom_t mimePlain = XCB_NONE;

    std::array<xcb_atom_t, 5> InPreferredOrder() const { return { utf8, mimeUtf8, XCB_ATOM_STRING, text, mimePlain }; }
    bool IsText(xcb_atom_t target) const
    {
        auto order = InPreferredOrder();
        return target != XCB_NONE && std::find(order.begin(), order.end(), target) != order.end();
    }

    static std::string ToProgramText(xcb_atom_t type, std::string bytes)
    {
        if (type != XCB_ATOM_STRING || std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }))
            return bytes;
        std::string utf8;
        utf8.reserve(bytes.size() * 2);
        for (unsigned char c : bytes) {
            if (c < 0x80) {
                utf8 += static_cast<char>(c);
            } else {
                utf8 += static_cast<char>(0xC0 | (c >> 6));
                utf8 += static_cast<char>(0x80 | (c & 0x3F));
            }
        }
        return utf8;
    }
};

// One ownership's contents on their way: its targets and its text, asked
// for together so that a one-transfer owner is asked for the text once.
// Each transfer has windows of its own, so nothing an abandoned one still
// sends can reach a later one; and the text has its own window because some
// owners (xclip) take any property deleted on it for the next piece's cue.
struct Transfer {
    Ownership ownership = kNoOwner;
    xcb_timestamp_t time = XCB_CURRENT_TIME;
    xcb_window_t targetsWindow = XCB_NONE;
    xcb_window_t textWindow = XCB_NONE;
    Part targetsPart = Part::Waiting;
    std::vector<xcb_atom_t> targets;
    Part textPart = Part::Waiting;
    xcb_atom_t textTarget = XCB_NONE;
    std::vector<xcb_atom_t> tried;
    bool incremental = false;
    xcb_atom_t textType = XCB_NONE;
    std::string text;
    unsigned deadline = 0; // which of the timeouts scheduled counts
};

class X11Clipboard final : public Backend {
public:
    X11Clipboard(EventLoop& loop, xcb_connection_t* connection, xcb_connection_t* toolkit, std::function<Contents()> readOwn)
        : m_loop(loop)
        , m_connection(connection)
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
        const char* names[] = { "CLIPBOARD", "TARGETS", "INCR", "LINKWEIR_TARGETS", "LINKWEIR_TEXT", "UTF8_STRING",
            "text/plain;charset=utf-8", "TEXT", "text/plain" };
        std::vector<xcb_atom_t> atoms = Intern(names);
        if (atoms.empty())
            return false;
        m_clipboard = atoms[0];
        m_targets = atoms[1];
        m_incr = atoms[2];
        m_targetsProperty = atoms[3];
        m_textProperty = atoms[4];
        m_textTargets = { atoms[5], atoms[6], atoms[7], atoms[8] };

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
        xcb_xfixes_select_selection_input(m_connection, m_eventWindow, m_clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        AskWhoOwns();
        m_loop.Watch(xcb_get_file_descriptor(m_connection), [this] { Dispatch(); });
        m_watching = true;
        DispatchSoon(); // what came in while waiting for the answer
        return m_current;
    }

    void Fetch(Ownership ownership) override
    {
        Begin(ownership);
        if (!m_transfer) {
            m_loop.Later(std::chrono::milliseconds(0), [this, ownership] { m_listener->Fetched(NothingOf(ownership)); });
            return;
        }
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
                    if (IsNews(*event) && ChangeOf(*event) != ownership)
                        EndWithWhatCame();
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
    std::vector<xcb_atom_t> Intern(std::span<const char* const> names)
    {
        std::vector<xcb_intern_atom_cookie_t> cookies;
        for (const char* name : names)
            cookies.push_back(xcb_intern_atom(m_connection, 0, static_cast<uint16_t>(std::strlen(name)), name));
        std::vector<xcb_atom_t> atoms;
        bool ok = true;
        for (auto cookie : cookies) {
            ReplyPtr<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(m_connection, cookie, nullptr));
            ok = ok && reply;
            atoms.push_back(reply ? reply->atom : XCB_NONE);
        }
        return ok ? atoms : std::vector<xcb_atom_t> {};
    }

    xcb_window_t MakeWindow(uint32_t eventMask)
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, 0, window, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
            XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &eventMask);
        return window;
    }

    bool IsToolkitWindow(xcb_window_t window) const
    {
        return m_toolkitMask && window != XCB_NONE && (window & ~m_toolkitMask) == m_toolkitBase;
    }

    // Changes the server made before it answered are in the answer, so they
    // are not reported. The owner's time stamp stays unknown.
    void AskWhoOwns()
    {
        xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(m_connection, m_clipboard);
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

    bool IsNews(const xcb_generic_event_t& event) const { return int32_t(event.full_sequence - m_newsFrom) >= 0; }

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

    // The ownership a selection event tells of. The owner setting the
    // clipboard again with its own time stamp is the same ownership.
    Ownership ChangeOf(const xcb_generic_event_t& event)
    {
        const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
        if (notify.owner == XCB_NONE)
            return kNoOwner;
        if (m_current != kNoOwner && notify.owner == m_currentOwner && notify.selection_timestamp == m_currentTime)
            return m_current;
        return m_lastOwnership + 1;
    }

    void DispatchSoon()
    {
        m_loop.Later(std::chrono::milliseconds(0), [this] { Dispatch(); });
    }

    void Dispatch()
    {
        if (m_waiting)
            return;
        while (!m_held.empty()) {
            EventPtr event = std::move(m_held.front());
            m_held.pop_front();
            Handle(*event);
        }
        while (EventPtr event { xcb_poll_for_event(m_connection) })
            Handle(*event);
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
        if (notify.selection != m_clipboard || !IsNews(event))
            return;
        Ownership ownership = ChangeOf(event);
        if (ownership == kNoOwner) {
            m_current = kNoOwner;
            m_currentOwner = XCB_NONE;
        } else if (ownership != m_current) {
            m_current = NewOwnership(notify.owner, notify.selection_timestamp);
        }
        if (m_transfer && m_transfer->ownership != m_current)
            EndWithWhatCame();
        m_listener->Changed({ m_current, std::chrono::milliseconds(notify.timestamp) });
    }

    void Begin(Ownership ownership)
    {
        Abandon();
        if (ownership == kNoOwner || ownership != m_current)
            return;
        m_transfer.emplace();
        Transfer& transfer = *m_transfer;
        transfer.ownership = ownership;
        transfer.time = m_currentTime;
        transfer.targetsWindow = std::exchange(m_spareTargetsWindow, XCB_NONE);
        transfer.textWindow = std::exchange(m_spareTextWindow, XCB_NONE);
        // The text first: an owner that serves one transfer may quit after
        // it, and the copier waits the least.
        AskForText(m_textTargets.utf8);
        xcb_convert_selection(m_connection, transfer.targetsWindow, m_clipboard, m_targets, m_targetsProperty, transfer.time);
        xcb_flush(m_connection);
        MakeSpareWindows(); // for the next copy, made while the owner answers this one
    }

    void MakeSpareWindows()
    {
        m_spareTargetsWindow = MakeWindow(0);
        m_spareTextWindow = MakeWindow(XCB_EVENT_MASK_PROPERTY_CHANGE);
    }

    void AskForText(xcb_atom_t target)
    {
        Transfer& transfer = *m_transfer;
        transfer.textTarget = target;
        transfer.tried.push_back(target);
        xcb_convert_selection(m_connection, transfer.textWindow, m_clipboard, target, m_textProperty, transfer.time);
    }

    // The owner is gone. A text that came whole is kept (a one-transfer
    // owner quits without answering for its targets); else there is nothing
    // to read.
    void EndWithWhatCame()
    {
        if (m_transfer->textPart == Part::Had) {
            if (m_transfer->targetsPart == Part::Waiting)
                m_transfer->targetsPart = Part::Failed;
            Finish();
        } else {
            Abandon();
        }
    }

    void Abandon()
    {
        if (!m_transfer)
            return;
        xcb_destroy_window(m_connection, m_transfer->targetsWindow);
        xcb_destroy_window(m_connection, m_transfer->textWindow);
        xcb_flush(m_connection);
        m_transfer.reset();
    }

    void ScheduleTimeout()
    {
        unsigned deadline = m_transfer->deadline = ++m_deadlines;
        m_loop.Later(kTransferTimeout, [this, deadline] {
            if (m_transfer && m_transfer->deadline == deadline)
                TimeOut();
        });
    }

    void TimeOut()
    {
        if (m_transfer->targetsPart == Part::Waiting)
            m_transfer->targetsPart = Part::Failed;
        if (m_transfer->textPart == Part::Waiting)
            m_transfer->textPart = Part::Failed;
        Finish();
    }

    void HandleTransferEvent(const xcb_generic_event_t& event)
    {
        if (!m_transfer)
            return;
        switch (event.response_type & 0x7F) {
        case XCB_SELECTION_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
            if (notify.requestor == m_transfer->targetsWindow && notify.target == m_targets)
                TargetsArrived(notify.property != XCB_NONE);
            else if (notify.requestor == m_transfer->textWindow && notify.target == m_transfer->textTarget && m_transfer->textPart == Part::Waiting && !m_transfer->incremental)
                TextArrived(notify.property != XCB_NONE);
            break;
        }
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            if (notify.window == m_transfer->textWindow && notify.atom == m_textProperty
                && notify.state == XCB_PROPERTY_NEW_VALUE && m_transfer->incremental)
                ChunkArrived();
            break;
        }
        default:
            break;
        }
    }

    // Reads a property whole and deletes it, which for an incremental
    // transfer asks the owner for the next piece.
    bool TakeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t& type, std::string& bytes)
    {
        uint32_t offset = 0;
        while (true) {
            ReplyPtr<xcb_get_property_reply_t> reply(xcb_get_property_reply(m_connection,
                xcb_get_property(m_connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 0x1FFFFFFF),
                nullptr));
            if (!reply)
                return false;
            type = reply->type;
            int length = xcb_get_property_value_length(reply.get());
            bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), static_cast<size_t>(length));
            if (reply->bytes_after == 0)
                return true;
            offset += static_cast<uint32_t>(length) / 4;
        }
    }

    void TargetsArrived(bool answered)
    {
        Transfer& transfer = *m_transfer;
        if (transfer.targetsPart != Part::Waiting)
            return;
        xcb_atom_t type = XCB_NONE;
        std::string bytes;
        transfer.targetsPart = Part::Failed;
        if (answered && TakeProperty(transfer.targetsWindow, m_targetsProperty, type, bytes) && type == XCB_ATOM_ATOM) {
            transfer.targets.resize(bytes.size() / sizeof(xcb_atom_t));
            std::memcpy(transfer.targets.data(), bytes.data(), transfer.targets.size() * sizeof(xcb_atom_t));
            transfer.targetsPart = Part::Had;
        }
        if (transfer.textPart == Part::Failed)
            return TryAnotherText();
        MaybeFinish();
    }

    void TextArrived(bool answered)
    {
        Transfer& transfer = *m_transfer;
        xcb_atom_t type = XCB_NONE;
        std::string bytes;
        if (!answered || !TakeProperty(transfer.textWindow, m_textProperty, type, bytes)) {
            transfer.textPart = Part::Failed;
            return TryAnotherText();
        }
        if (type == m_incr) {
            // The owner sends the text in pieces, each when the last is taken.
            transfer.incremental = true;
            if (bytes.size() >= 4) {
                uint32_t size = 0;
                std::memcpy(&size, bytes.data(), 4);
                transfer.text.reserve(size);
            }
            ScheduleTimeout();
            return;
        }
        transfer.text = TextTargets::ToProgramText(type, std::move(bytes));
        transfer.textPart = Part::Had;
        MaybeFinish();
    }

    void ChunkArrived()
    {
        Transfer& transfer = *m_transfer;
        xcb_atom_t type = XCB_NONE;
        std::string bytes;
        if (!TakeProperty(transfer.textWindow, m_textProperty, type, bytes)) {
            transfer.textPart = Part::Failed;
            return MaybeFinish();
        }
        // A piece written in several steps is announced once per step, and
        // the first read took it whole; the end is an empty piece that
        // exists, not a missing one.
        if (type == XCB_NONE)
            return;
        if (!bytes.empty()) {
            transfer.text += bytes;
            transfer.textType = type;
            ScheduleTimeout();
            return;
        }
        transfer.text = TextTargets::ToProgramText(transfer.textType, std::move(transfer.text));
        transfer.textPart = Part::Had;
        MaybeFinish();
    }

    // After a refusal: the next text target the owner names, if any.
    void TryAnotherText()
    {
        Transfer& transfer = *m_transfer;
        if (transfer.targetsPart == Part::Waiting)
            return; // the targets tell what else to ask for
        if (transfer.targetsPart == Part::Had) {
            for (xcb_atom_t target : m_textTargets.InPreferredOrder()) {
                bool offered = std::find(transfer.targets.begin(), transfer.targets.end(), target) != transfer.targets.end();
                bool tried = std::find(transfer.tried.begin(), transfer.tried.end(), target) != transfer.tried.end();
                if (offered && !tried) {
                    transfer.textPart = Part::Waiting;
                    AskForText(target);
                    xcb_flush(m_connection);
                    return;
                }
            }
        }
        MaybeFinish();
    }

    void MaybeFinish()
    {
        if (m_transfer->targetsPart != Part::Waiting && m_transfer->textPart != Part::Waiting)
            Finish();
    }

    void Finish()
    {
        Transfer& transfer = *m_transfer;
        Contents contents = NothingOf(transfer.ownership);
        if (transfer.textPart == Part::Had)
            contents.text = std::move(transfer.text);
        contents.offersText = contents.text.has_value();
        for (xcb_atom_t target : transfer.targets) {
            if (m_textTargets.IsText(target))
                contents.offersText = true;
        }
        contents.offersImage = OffersImage(transfer.targets);
        Abandon();
        Answer(std::move(contents));
    }

    void Answer(Contents contents)
    {
        if (m_waiting)
            m_answerNow = std::move(contents);
        else
            m_listener->Fetched(std::move(contents));
    }

    bool OffersImage(const std::vector<xcb_atom_t>& targets)
    {
        std::vector<xcb_atom_t> unnamed;
        for (xcb_atom_t target : targets) {
            if (target != XCB_NONE && !m_atomNames.contains(target))
                unnamed.push_back(target);
        }
        std::vector<xcb_get_atom_name_cookie_t> cookies;
        for (xcb_atom_t atom : unnamed)
            cookies.push_back(xcb_get_atom_name(m_connection, atom));
        for (size_t i = 0; i < unnamed.size(); ++i) {
            ReplyPtr<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(m_connection, cookies[i], nullptr));
            m_atomNames[unnamed[i]] = reply ? std::string(xcb_get_atom_name_name(reply.get()),
                                                  static_cast<size_t>(xcb_get_atom_name_name_length(reply.get())))
                                            : std::string();
        }
        return std::any_of(targets.begin(), targets.end(), [&](xcb_atom_t target) {
            const std::string& name = m_atomNames[target];
            return name.starts_with("image/") || name == "PIXMAP" || name == "BITMAP";
        });
    }

    EventLoop& m_loop;
    xcb_connection_t* m_connection;
    std::function<Contents()> m_readOwn;
    uint32_t m_toolkitBase = 0;
    uint32_t m_toolkitMask = 0;
    Listener* m_listener = nullptr;
    bool m_watching = false;

    xcb_atom_t m_clipboard = XCB_NONE;
    xcb_atom_t m_targets = XCB_NONE;
    xcb_atom_t m_incr = XCB_NONE;
    xcb_atom_t m_targetsProperty = XCB_NONE;
    xcb_atom_t m_textProperty = XCB_NONE;
    TextTargets m_textTargets;
    std::unordered_map<xcb_atom_t, std::string> m_atomNames;
    uint8_t m_xfixesEvent = 0;
    xcb_window_t m_eventWindow = XCB_NONE;
    xcb_window_t m_spareTargetsWindow = XCB_NONE;
    xcb_window_t m_spareTextWindow = XCB_NONE;
    uint32_t m_newsFrom = 0; // the first event sequence number not yet known of

    Ownership m_lastOwnership = kNoOwner;
    Ownership m_current = kNoOwner;
    xcb_window_t m_currentOwner = XCB_NONE;
    xcb_timestamp_t m_currentTime = XCB_CURRENT_TIME;

    std::optional<Transfer> m_transfer;
    unsigned m_deadlines = 0;
    bool m_waiting = false; // inside FetchNow
    std::optional<Contents> m_answerNow;
    std::deque<EventPtr> m_held; // changes seen inside FetchNow, reported afterwards
};

}

std::unique_ptr<Backend> MakeX11Backend(EventLoop& loop, xcb_connection_t* toolkit, std::function<Contents()> readOwn)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    auto backend = std::make_unique<X11Clipboard>(loop, connection, toolkit, std::move(readOwn));
    if (!backend->Prepare())
        return nullptr;
    return backend;
}

}
