#pragma once

// One ownership's contents on their way from its X11 owner: the text, then
// the list of targets, then a password manager's hint if one is offered;
// one request at a time, since some owners (xclip) answer one at a time and
// drop a request that comes while they send a text in pieces, and an owner
// that serves one transfer quits after the text. Private to the platform
// layer.

#include "platform/clipboard_backend.h"
#include "platform/clipboard_text.h"

#include <xcb/xcb.h>

#include <functional>
#include <string>
#include <vector>

namespace clipboard {

// The atoms a transfer uses, interned once.
struct TransferAtoms {
    xcb_atom_t clipboard = XCB_NONE;
    xcb_atom_t targets = XCB_NONE;
    xcb_atom_t incr = XCB_NONE;
    xcb_atom_t targetsProperty = XCB_NONE;
    xcb_atom_t textProperty = XCB_NONE;
    xcb_atom_t secretHint = XCB_NONE;
    // The text formats' atoms, in the order of TextFormats().
    std::vector<xcb_atom_t> textFormats;
};

class X11Transfer {
public:
    enum class Step { Waiting, Progressed, Done };

    // Asks for the text at once. The windows are the transfer's own, so
    // nothing an abandoned transfer still gets can reach a later one; the
    // text has one to itself because some owners take any property deleted
    // on it for the next piece's cue.
    X11Transfer(xcb_connection_t* connection, const TransferAtoms& atoms, Ownership ownership, xcb_window_t targetsWindow,
        xcb_window_t textWindow);
    ~X11Transfer(); // destroys the windows

    X11Transfer(const X11Transfer&) = delete;
    X11Transfer& operator=(const X11Transfer&) = delete;

    Ownership ownership() const { return m_ownership; }
    // The request for the text went to a newer owner than the one it was
    // asked for (the clipboard changed before the server passed it on):
    // the answer is that owner's.
    void BelongsTo(Ownership ownership) { m_ownership = ownership; }
    // The sequence number of the first request: a change the server made
    // before it is one the request already saw.
    uint32_t FirstRequest() const { return m_firstRequest; }

    // A SelectionNotify or PropertyNotify event; anything not for this
    // transfer is Waiting.
    Step Handle(const xcb_generic_event_t& event);
    bool HasText() const { return m_textPart == Part::Had; }
    // Gives up on whatever has not come.
    void GiveUp();
    // What came, once Done or given up; `nameOf` names a target.
    Contents Result(const std::function<std::string(xcb_atom_t)>& nameOf);

private:
    enum class Part { NotAsked, Waiting, Had, Failed };

    Step TextArrived(bool answered);
    Step ChunkArrived();
    Step TargetsArrived(bool answered);
    Step HintArrived(bool answered);
    Step AskForText(xcb_atom_t target);
    Step Next();
    bool TakeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t& type, std::string& bytes);
    const TextFormat* FormatOf(xcb_atom_t target) const;
    bool Offered(xcb_atom_t target) const;

    xcb_connection_t* m_connection;
    const TransferAtoms& m_atoms;
    Ownership m_ownership;
    xcb_window_t m_targetsWindow;
    xcb_window_t m_textWindow;
    uint32_t m_firstRequest = 0;

    Part m_textPart = Part::NotAsked;
    xcb_atom_t m_textTarget = XCB_NONE;
    std::vector<xcb_atom_t> m_tried;
    bool m_incremental = false;
    xcb_atom_t m_textType = XCB_NONE;
    std::string m_text;
    bool m_textUnanswered = false;

    Part m_targetsPart = Part::NotAsked;
    std::vector<xcb_atom_t> m_targets;

    Part m_hintPart = Part::NotAsked;
    bool m_secret = false;
};

}
