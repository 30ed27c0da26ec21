#pragma once

// One ownership's contents on their way from its X11 owner. The list of
// targets and the text in its first form are asked for together, targets
// first, in one flush: an owner that serves one transfer (xclip -loops)
// counts only what is not the targets, so it can say what it offers before
// it goes, and the text reaches it as soon as any other program's request
// could, a clipboard manager's among them. A password manager's hint is
// asked for as soon as the targets name it, never before (xclip would
// serve its one transfer for it); a text that came before the hint waits
// for it, since a secret's text is only there to be recognised again.
// Another form of the text is asked for after a refusal, one request for
// the text at a time, since some owners (xclip) answer one at a time and
// drop a request that comes while they send a text in pieces. Private to
// the platform layer.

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

    // Asks for the targets and the text at once. The windows are the
    // transfer's own, so nothing an abandoned transfer still gets can reach
    // a later one; the text has one to itself because some owners take any
    // property deleted on it for the next piece's cue.
    X11Transfer(xcb_connection_t* connection, const TransferAtoms& atoms, Ownership ownership, xcb_window_t targetsWindow,
        xcb_window_t textWindow);
    ~X11Transfer(); // destroys the windows

    X11Transfer(const X11Transfer&) = delete;
    X11Transfer& operator=(const X11Transfer&) = delete;

    Ownership ownership() const { return m_ownership; }
    // Every request went to a newer owner than the one it was asked for
    // (the clipboard changed before the server passed them on): the answers
    // are that owner's.
    void BelongsTo(Ownership ownership) { m_ownership = ownership; }
    // The sequence number of the first request whose answer speaks for this
    // ownership: a change the server made before it is one the requests
    // already saw.
    uint32_t FirstRequest() const { return m_firstRequest; }
    // The change made where the server had handled our requests up to
    // `sequence` came between the request for the targets and the one for
    // the text: the text is the new owner's.
    bool TextAskedAfter(uint32_t sequence) const;
    // The text, on its way from `ownership`, is that owner's; what the
    // targets said was the owner's before, so they are asked for again.
    void TextBelongsTo(Ownership ownership);

    // A SelectionNotify or PropertyNotify event; anything not for this
    // transfer is Waiting.
    Step Handle(const xcb_generic_event_t& event);
    bool HasText() const { return m_textPart == Part::Had; }
    // The hint has come and says the copy is a secret.
    bool KnownSecret() const { return m_hintPart == Part::Had && m_secret; }
    // As far as is known the copy is a secret: its hint says so, or its
    // targets name one that has not come.
    bool NamesSecret() const;
    // Whether a request still waiting for its answer is one the server
    // handled up to `sequence`: the owner then had it before a change made
    // there, and may still answer it.
    bool AskedBefore(uint32_t sequence) const;
    // The owner lost the clipboard by a change made where the server had
    // handled our requests up to `sequence`: only the answers to the
    // requests it had are waited for (those after it are another owner's),
    // no other is made.
    void StopAsking(uint32_t sequence);
    // Gives up on whatever has not come; `ownerLeft` when its owner went
    // away.
    void GiveUp(bool ownerLeft = false);
    // What came, once Done or given up; `nameOf` names a target.
    Contents Result(const std::function<std::string(xcb_atom_t)>& nameOf);

private:
    enum class Part { NotAsked, Waiting, Had, Failed };

    void AskForTargets();
    void AskForText(xcb_atom_t target);
    void AskForHint();
    Step TextArrived(bool answered);
    Step ChunkArrived();
    Step TargetsArrived(bool answered);
    Step HintArrived(bool answered);
    Step Next();
    bool TextListed() const;
    bool TakeProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t& type, std::string& bytes);
    const TextFormat* FormatOf(xcb_atom_t target) const;
    bool Offered(xcb_atom_t target) const;
    uint32_t Ask(xcb_window_t window, xcb_atom_t target, xcb_atom_t property);

    xcb_connection_t* m_connection;
    const TransferAtoms& m_atoms;
    Ownership m_ownership;
    xcb_window_t m_targetsWindow;
    xcb_window_t m_textWindow;
    // Where the targets and the hint are asked for: a window of their own
    // once they are asked again, so that the answers of the owner before
    // reach nothing that waits.
    xcb_window_t m_marksWindow;
    std::vector<xcb_window_t> m_spentWindows; // marks windows of owners before
    uint32_t m_firstRequest = 0;
    bool m_stopped = false;
    bool m_ownerLeft = false;

    Part m_textPart = Part::NotAsked;
    uint32_t m_textRequest = 0;
    xcb_atom_t m_textTarget = XCB_NONE;
    std::vector<xcb_atom_t> m_tried;
    bool m_incremental = false;
    xcb_atom_t m_textType = XCB_NONE;
    std::string m_text;
    bool m_textUnanswered = false;

    Part m_targetsPart = Part::NotAsked;
    uint32_t m_targetsRequest = 0;
    std::vector<xcb_atom_t> m_targets;

    Part m_hintPart = Part::NotAsked;
    uint32_t m_hintRequest = 0;
    bool m_secret = false;
};

}
