#include "platform/x11/x11_transfer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace clipboard {

namespace {

struct Freed {
    void operator()(void* reply) const { std::free(reply); }
};

}

X11Transfer::X11Transfer(xcb_connection_t* connection, const TransferAtoms& atoms, Ownership ownership,
    xcb_window_t targetsWindow, xcb_window_t textWindow)
    : m_connection(connection)
    , m_atoms(atoms)
    , m_ownership(ownership)
    , m_targetsWindow(targetsWindow)
    , m_textWindow(textWindow)
{
    AskForTargets();
    xcb_flush(m_connection);
}

X11Transfer::~X11Transfer()
{
    xcb_destroy_window(m_connection, m_targetsWindow);
    xcb_destroy_window(m_connection, m_textWindow);
    xcb_flush(m_connection);
}

// CurrentTime: each request goes to whoever owns the clipboard when the
// server passes it on, and which ownership that is, FirstRequest tells; an
// owner that took the clipboard since would refuse an older time.
X11Transfer::Step X11Transfer::AskForTargets()
{
    m_targetsPart = Part::Waiting;
    xcb_void_cookie_t cookie = xcb_convert_selection(m_connection, m_targetsWindow, m_atoms.clipboard, m_atoms.targets,
        m_atoms.targetsProperty, XCB_CURRENT_TIME);
    m_firstRequest = m_lastRequest = cookie.sequence;
    return Step::Progressed;
}

X11Transfer::Step X11Transfer::AskForText(xcb_atom_t target)
{
    m_textTarget = target;
    m_tried.push_back(target);
    m_textPart = Part::Waiting;
    m_lastRequest
        = xcb_convert_selection(m_connection, m_textWindow, m_atoms.clipboard, target, m_atoms.textProperty, XCB_CURRENT_TIME)
              .sequence;
    return Step::Progressed;
}

X11Transfer::Step X11Transfer::Handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7F) {
    case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        bool answered = notify.property != XCB_NONE;
        if (notify.requestor == m_targetsWindow && notify.target == m_atoms.targets && m_targetsPart == Part::Waiting)
            return TargetsArrived(answered);
        if (notify.requestor == m_targetsWindow && notify.target == m_atoms.secretHint && m_hintPart == Part::Waiting)
            return HintArrived(answered);
        if (notify.requestor == m_textWindow && notify.target == m_textTarget && m_textPart == Part::Waiting && !m_incremental)
            return TextArrived(answered);
        return Step::Waiting;
    }
    case XCB_PROPERTY_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (notify.window == m_textWindow && notify.atom == m_atoms.textProperty && notify.state == XCB_PROPERTY_NEW_VALUE
            && m_incremental && m_textPart == Part::Waiting)
            return ChunkArrived();
        return Step::Waiting;
    }
    default:
        return Step::Waiting;
    }
}

// Reads a property whole and deletes it, which for an incremental transfer
// asks the owner for the next piece.
bool X11Transfer::TakeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t& type, std::string& bytes)
{
    uint32_t offset = 0;
    while (true) {
        std::unique_ptr<xcb_get_property_reply_t, Freed> reply(xcb_get_property_reply(m_connection,
            xcb_get_property(m_connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, offset, 0x1FFFFFFF), nullptr));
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

X11Transfer::Step X11Transfer::TextArrived(bool answered)
{
    xcb_atom_t type = XCB_NONE;
    std::string bytes;
    if (!answered || !TakeProperty(m_textWindow, m_atoms.textProperty, type, bytes)) {
        m_textPart = Part::Failed;
        return Next();
    }
    if (type == m_atoms.incr) {
        // The owner sends the text in pieces, each when the last is taken.
        m_incremental = true;
        if (bytes.size() >= 4) {
            uint32_t size = 0;
            std::memcpy(&size, bytes.data(), 4);
            m_text.reserve(size);
        }
        return Step::Progressed;
    }
    m_textType = type;
    m_text = std::move(bytes);
    m_textPart = Part::Had;
    return Next();
}

X11Transfer::Step X11Transfer::ChunkArrived()
{
    xcb_atom_t type = XCB_NONE;
    std::string bytes;
    if (!TakeProperty(m_textWindow, m_atoms.textProperty, type, bytes)) {
        m_textPart = Part::Failed;
        return Next();
    }
    // A piece written in several steps is announced once per step, and the
    // first read took it whole; the end is an empty piece that exists, not a
    // missing one.
    if (type == XCB_NONE)
        return Step::Waiting;
    if (!bytes.empty()) {
        m_text += bytes;
        m_textType = type;
        return Step::Progressed;
    }
    m_textPart = Part::Had;
    return Next();
}

X11Transfer::Step X11Transfer::TargetsArrived(bool answered)
{
    xcb_atom_t type = XCB_NONE;
    std::string bytes;
    m_targetsPart = Part::Failed;
    if (answered && TakeProperty(m_targetsWindow, m_atoms.targetsProperty, type, bytes) && type == XCB_ATOM_ATOM) {
        m_targets.resize(bytes.size() / sizeof(xcb_atom_t));
        std::memcpy(m_targets.data(), bytes.data(), m_targets.size() * sizeof(xcb_atom_t));
        m_targetsPart = Part::Had;
    }
    return Next();
}

X11Transfer::Step X11Transfer::HintArrived(bool answered)
{
    xcb_atom_t type = XCB_NONE;
    std::string bytes;
    m_hintPart = Part::Failed;
    if (answered && TakeProperty(m_targetsWindow, m_atoms.targetsProperty, type, bytes)) {
        m_hintPart = Part::Had;
        m_secret = HintMeansSecret(bytes);
    }
    return Next();
}

bool X11Transfer::Offered(xcb_atom_t target) const
{
    return target != XCB_NONE && std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end();
}

// The next request, one at a time: the hint when the targets name it, then
// the text in the best form offered, another form after a refusal. An owner
// that lists no targets is asked for the best form all the same.
X11Transfer::Step X11Transfer::Next()
{
    if (m_textPart == Part::Waiting || m_targetsPart == Part::Waiting || m_hintPart == Part::Waiting)
        return Step::Progressed;
    if (m_stopped)
        return Step::Done;
    if (m_hintPart == Part::NotAsked && Offered(m_atoms.secretHint)) {
        m_hintPart = Part::Waiting;
        m_lastRequest = xcb_convert_selection(m_connection, m_targetsWindow, m_atoms.clipboard, m_atoms.secretHint,
            m_atoms.targetsProperty, XCB_CURRENT_TIME)
                            .sequence;
        xcb_flush(m_connection);
        return Step::Progressed;
    }
    if (m_textPart == Part::NotAsked || m_textPart == Part::Failed) {
        for (xcb_atom_t target : m_atoms.textFormats) {
            bool untried = std::find(m_tried.begin(), m_tried.end(), target) == m_tried.end();
            bool worth = m_targetsPart == Part::Had ? Offered(target) : target == m_atoms.textFormats.front();
            if (untried && worth) {
                Step step = AskForText(target);
                xcb_flush(m_connection);
                return step;
            }
        }
    }
    return Step::Done;
}

void X11Transfer::GiveUp(bool ownerLeft)
{
    // An owner that never answers for the text did not refuse it: it
    // announced one.
    m_textUnanswered = m_textPart == Part::Waiting;
    m_ownerLeft = ownerLeft;
    for (Part* part : { &m_textPart, &m_targetsPart, &m_hintPart }) {
        if (*part == Part::Waiting || *part == Part::NotAsked)
            *part = Part::Failed;
    }
}

const TextFormat* X11Transfer::FormatOf(xcb_atom_t target) const
{
    auto found = std::find(m_atoms.textFormats.begin(), m_atoms.textFormats.end(), target);
    if (target == XCB_NONE || found == m_atoms.textFormats.end())
        return nullptr;
    return &TextFormats()[static_cast<size_t>(found - m_atoms.textFormats.begin())];
}

Contents X11Transfer::Result(const std::function<std::string(xcb_atom_t)>& nameOf)
{
    Contents contents = NothingOf(m_ownership);
    if (m_textPart == Part::Had) {
        // The type the owner wrote the text as; the target asked for where
        // it names none of the text forms.
        const TextFormat* format = FormatOf(m_textType);
        if (!format)
            format = FormatOf(m_textTarget);
        contents.text = format ? DecodeText(*format, std::move(m_text)) : std::move(m_text);
    }
    contents.offersText = contents.text.has_value() || m_textUnanswered
        || std::any_of(m_targets.begin(), m_targets.end(), [&](xcb_atom_t target) { return FormatOf(target) != nullptr; });
    contents.offersImage
        = std::any_of(m_targets.begin(), m_targets.end(), [&](xcb_atom_t target) { return IsImageFormat(nameOf(target)); });
    // A copy whose owner lost the clipboard before its hint could be asked
    // for: offering one is a password manager's mark.
    contents.secret = m_secret || (m_stopped && m_hintPart != Part::Had && Offered(m_atoms.secretHint));
    contents.ownerLeft = m_ownerLeft && !contents.text;
    return contents;
}

}
