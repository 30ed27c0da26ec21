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
    , m_marksWindow(targetsWindow)
{
    AskForTargets();
    m_firstRequest = m_targetsRequest;
    AskForText(m_atoms.textFormats.front());
    xcb_flush(m_connection);
}

X11Transfer::~X11Transfer()
{
    xcb_destroy_window(m_connection, m_targetsWindow);
    xcb_destroy_window(m_connection, m_textWindow);
    for (xcb_window_t window : m_spentWindows)
        xcb_destroy_window(m_connection, window);
    if (m_marksWindow != m_targetsWindow)
        xcb_destroy_window(m_connection, m_marksWindow);
    xcb_flush(m_connection);
}

// CurrentTime: each request goes to whoever owns the clipboard when the
// server passes it on, and which ownership that is, the requests' sequence
// numbers tell; an owner that took the clipboard since would refuse an
// older time.
uint32_t X11Transfer::Ask(xcb_window_t window, xcb_atom_t target, xcb_atom_t property)
{
    return xcb_convert_selection(m_connection, window, m_atoms.clipboard, target, property, XCB_CURRENT_TIME).sequence;
}

void X11Transfer::AskForTargets()
{
    m_targetsPart = Part::Waiting;
    m_targetsRequest = Ask(m_marksWindow, m_atoms.targets, m_atoms.targetsProperty);
}

void X11Transfer::AskForText(xcb_atom_t target)
{
    m_textTarget = target;
    m_tried.push_back(target);
    m_textPart = Part::Waiting;
    m_textRequest = Ask(m_textWindow, target, m_atoms.textProperty);
}

void X11Transfer::AskForHint()
{
    m_hintPart = Part::Waiting;
    m_hintRequest = Ask(m_marksWindow, m_atoms.secretHint, m_atoms.targetsProperty);
}

bool X11Transfer::TextAskedAfter(uint32_t sequence) const
{
    return m_textPart == Part::Waiting && int32_t(m_textRequest - sequence) > 0;
}

void X11Transfer::TextBelongsTo(Ownership ownership)
{
    m_ownership = ownership;
    m_firstRequest = m_textRequest;
    m_targets.clear();
    m_hintPart = Part::NotAsked;
    m_secret = false;
    // Kept until the transfer ends: the owner before may still answer there.
    if (m_marksWindow != m_targetsWindow)
        m_spentWindows.push_back(m_marksWindow);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
    m_marksWindow = xcb_generate_id(m_connection);
    xcb_create_window(m_connection, 0, m_marksWindow, screen->root, 0, 0, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
        XCB_COPY_FROM_PARENT, 0, nullptr);
    AskForTargets();
    xcb_flush(m_connection);
}

bool X11Transfer::AskedBefore(uint32_t sequence) const
{
    auto had = [&](Part part, uint32_t request) { return part == Part::Waiting && int32_t(sequence - request) >= 0; };
    return had(m_textPart, m_textRequest) || had(m_targetsPart, m_targetsRequest) || had(m_hintPart, m_hintRequest);
}

void X11Transfer::StopAsking(uint32_t sequence)
{
    m_stopped = true;
    // What the requests made after the change bring is another owner's.
    auto after = [&](uint32_t request) { return int32_t(request - sequence) > 0; };
    if (m_targetsPart == Part::Waiting && after(m_targetsRequest))
        m_targetsPart = Part::Failed;
    if (m_hintPart == Part::Waiting && after(m_hintRequest))
        m_hintPart = Part::Failed;
    if (m_textPart == Part::Waiting && after(m_textRequest))
        m_textPart = Part::Failed;
}

X11Transfer::Step X11Transfer::Handle(const xcb_generic_event_t& event)
{
    switch (event.response_type & 0x7F) {
    case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        bool answered = notify.property != XCB_NONE;
        if (notify.requestor == m_marksWindow && notify.target == m_atoms.targets && m_targetsPart == Part::Waiting)
            return TargetsArrived(answered);
        if (notify.requestor == m_marksWindow && notify.target == m_atoms.secretHint && m_hintPart == Part::Waiting)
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
    // An owner that answers one request at a time may have dropped the
    // hint's while it sent the pieces.
    if (m_hintPart == Part::Waiting && !m_stopped) {
        AskForHint();
        xcb_flush(m_connection);
    }
    return Next();
}

X11Transfer::Step X11Transfer::TargetsArrived(bool answered)
{
    xcb_atom_t type = XCB_NONE;
    std::string bytes;
    m_targetsPart = Part::Failed;
    if (answered && TakeProperty(m_marksWindow, m_atoms.targetsProperty, type, bytes) && type == XCB_ATOM_ATOM) {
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
    if (answered && TakeProperty(m_marksWindow, m_atoms.targetsProperty, type, bytes)) {
        m_hintPart = Part::Had;
        m_secret = HintMeansSecret(bytes);
    }
    return Next();
}

bool X11Transfer::NamesSecret() const
{
    return KnownSecret() || (m_hintPart != Part::Had && Offered(m_atoms.secretHint));
}

bool X11Transfer::Offered(xcb_atom_t target) const
{
    return target != XCB_NONE && std::find(m_targets.begin(), m_targets.end(), target) != m_targets.end();
}

// A text is the owner's text when its targets name the form asked for or
// the text form it came as. Some owners answer every request with what they
// have, a picture say, since the text was asked for before the targets were
// known; an owner that lists no targets is taken at its word.
bool X11Transfer::TextListed() const
{
    return m_targetsPart != Part::Had || Offered(m_textTarget) || (FormatOf(m_textType) && Offered(m_textType));
}

// The next requests: the hint as soon as the targets name it; another form
// of the text after a refusal, the best the targets offer. An owner that
// lists no targets is asked for the best form only. Done once nothing is
// waiting.
X11Transfer::Step X11Transfer::Next()
{
    if (m_textPart == Part::Had && !TextListed()) {
        m_textPart = Part::Failed;
        m_text.clear();
        m_textType = XCB_NONE;
    }
    bool asked = false;
    if (!m_stopped) {
        if (m_targetsPart == Part::Had && m_hintPart == Part::NotAsked && Offered(m_atoms.secretHint)) {
            AskForHint();
            asked = true;
        }
        if (m_textPart == Part::Failed && m_targetsPart != Part::Waiting) {
            for (xcb_atom_t target : m_atoms.textFormats) {
                bool untried = std::find(m_tried.begin(), m_tried.end(), target) == m_tried.end();
                bool worth = m_targetsPart == Part::Had && Offered(target);
                if (untried && worth) {
                    m_incremental = false;
                    AskForText(target);
                    asked = true;
                    break;
                }
            }
        }
    }
    if (asked)
        xcb_flush(m_connection);
    if (m_textPart == Part::Waiting || m_targetsPart == Part::Waiting || m_hintPart == Part::Waiting)
        return Step::Progressed;
    return Step::Done;
}

void X11Transfer::GiveUp(bool ownerLeft)
{
    // An owner that never answers for a text it offers did not refuse it:
    // it announced one.
    m_textUnanswered = m_textPart == Part::Waiting && (m_targetsPart != Part::Had || Offered(m_textTarget));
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
    if (m_textPart == Part::Had && TextListed()) {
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
    // A copy whose hint is offered but never came (its owner lost the
    // clipboard or went away before it could be asked for, never answered
    // or refused it, as XWayland's bridge does once no X11 window has the
    // focus): offering one is a password manager's mark, and its text may
    // have come already.
    contents.secret = NamesSecret();
    contents.ownerLeft = m_ownerLeft && !contents.text;
    return contents;
}

}
