#pragma once

// One ownership's contents on their way from its X11 owner: the list of
// targets, then a password manager's hint if one is offered, then the text;
// one request at a time, since some owners (xclip) answer one at a time and
// drop a request that comes while they send a text in pieces. The targets
// and the hint come first because they cost an owner that serves one
// transfer nothing (xclip -loops counts only the texts it sends), and a
// secret's text is asked for only once its mark is known. Private to the
// platform layer.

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

    // Asks for the targets at once. The windows are the transfer's own, so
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
    // The hint has come and says the copy is a secret.
    bool KnownSecret() const { return m_hintPart == Part::Had && m_secret; }
    // Whether the request waiting for its answer is one the server handled
    // up to `sequence`: the owner then had it before a change made there.
    bool AskedBefore(uint32_t sequence) const { return int32_t(sequence - m_lastRequest) >= 0; }
    // The owner lost the clipboard: only the answer to the request it has
    // is waited for, no other is made.
    void StopAsking() { m_stopped = true; }
    // Gives up on whatever has not come; `ownerLeft` when its owner went
    // away.
    void GiveUp(bool ownerLeft = false);
    // What came, once Done or given up; `nameOf` names a target.
    Contents Result(const std::function<std::string(xcb_atom_t)>& nameOf);

private:
    enum class Part { NotAsked, Waiting, Had, Failed };

    Step AskForTargets();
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
    uint32_t m_lastRequest = 0;
    bool m_stopped = false;
    bool m_ownerLeft = false;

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
