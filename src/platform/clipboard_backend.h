#pragma once

// The seam between the clipboard code every desktop shares (the viewer
// chain and the open/close state in platform/clipboard.cpp, one text per
// ownership and the rules that skip a change in clipboard_copy_queue.cpp,
// clipboard_managers.cpp and clipboard_secrets.cpp) and the code that talks
// to one desktop's clipboard (X11, Wayland, Windows, or Qt's own clipboard
// as a fallback). Private to the platform layer.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace clipboard {

// The event loop, as a backend with a connection of its own needs it. Every
// callback runs from the loop itself, never from inside one of these calls.
class EventLoop {
public:
    virtual ~EventLoop() = default;
    // Calls `readable` each time `fd` has data to read, until Unwatch(fd).
    virtual void Watch(int fd, std::function<void()> readable) = 0;
    virtual void Unwatch(int fd) = 0;
    // Calls `task` once, after `delay` (zero: as soon as the loop runs).
    virtual void Later(std::chrono::milliseconds delay, std::function<void()> task) = 0;
};

// How long a transfer waits for the owner, and for each next piece of a text
// sent in pieces: long enough for a busy program to answer, short enough
// that a hung one does not keep the user waiting for long.
constexpr std::chrono::milliseconds kTransferTimeout { 5000 };

// The steady clock, for stamping a change that the system gives no time of
// its own.
inline std::chrono::milliseconds SteadyNow()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

// One ownership of the clipboard. Every copy makes a new one, even of the
// same text by the same program, and values are never reused; kNoOwner
// stands for a clipboard whose owner went away.
using Ownership = std::uint64_t;
constexpr Ownership kNoOwner = 0;

struct Change {
    Ownership ownership = kNoOwner;
    // When it happened: on the system's own clock where the backend says it
    // has one (X server time), else when the backend heard of it. Only the
    // distance between two changes is looked at.
    std::chrono::milliseconds at {};
    // Which program owns the clipboard, as far as the backend can tell: the
    // same program keeps the same non-zero value while it runs; 0 when the
    // backend cannot tell. A program copying its text again is no clipboard
    // manager taking it over.
    std::uint64_t owner = 0;
    // The owner says it is a clipboard manager (on X11 it holds the
    // CLIPBOARD_MANAGER selection too), as a compositor's bridge between
    // X11 and Wayland does, which takes the clipboard again with the same
    // text whenever the focus moves.
    bool ownerIsManager = false;
    // The owner is the compositor's bridge from its other clipboard (on
    // XWayland, the window manager inside the compositor): what it offers
    // came from a copy made there.
    bool ownerIsBridge = false;
};

// What a backend's system lets the shared rules assume.
struct Knowledge {
    // Clipboard managers there take a copy over while its owner lives, or
    // put a text back when the clipboard empties. Where none does (Windows
    // keeps a copy when its owner quits, and its managers keep their own
    // lists), another program offering the same text is always a copy.
    bool managers = true;
};

// What one ownership offers, learnt once.
struct Contents {
    Ownership ownership = kNoOwner;
    bool offersText = false;
    bool offersImage = false;
    // The text's bytes exactly as the owner sent them. Empty while
    // offersText holds means the text was announced but could not be had:
    // the owner refused it, went away during the transfer or never answered.
    std::optional<std::string> text;
    // The owner marks the copy as a secret (a password manager's): the
    // shared code hands neither the text nor its format to any viewer. The
    // text, when it came, is only there to be recognised again (a manager
    // taking the secret over offers it without the mark).
    bool secret = false;
    // The owner went away before the text came: whoever took its one
    // transfer (a manager) may offer it next.
    bool ownerLeft = false;
    // Not the backend's: the shared code's digest of `text` (TextDigest of
    // platform/text_digest.h), taken once as the copy comes in and handed
    // on with it.
    std::uint64_t digest = 0;
};

// The contents of an ownership that offers nothing, or is over.
inline Contents NothingOf(Ownership ownership)
{
    Contents contents;
    contents.ownership = ownership;
    return contents;
}

class Backend {
public:
    class Listener {
    public:
        virtual ~Listener() = default;
        // The clipboard has a new owner, or none. Changes come in the order
        // they happened; the ownership reported last may be reported again.
        virtual void Changed(const Change& change) = 0;
        // The answer to Fetch.
        virtual void Fetched(Contents contents) = 0;
    };

    virtual ~Backend() = default;

    virtual Knowledge Knows() const { return {}; }

    // From now on reports every change to `listener`, always from the event
    // loop and never from inside a call to the backend. Returns the
    // ownership current at the start.
    virtual Ownership Start(Listener& listener) = 0;
    // Learns what `ownership` offers and, when that is text, transfers the
    // text; answers with exactly one Fetched, also when the ownership ends
    // meanwhile (the clipboard going empty, say: what came is kept). A Fetch
    // of the ownership already being fetched goes on with that transfer; a
    // Fetch of another ownership, or a FetchNow, abandons it, and it is then
    // not answered, unless its owner had the request for the text before it
    // lost the clipboard: that text may still come, after the change that
    // ended the ownership.
    virtual void Fetch(Ownership ownership) = 0;
    // The contents of whatever owns the clipboard now, waited for, for a
    // caller that needs them before it returns; the answer's `ownership`
    // says which ownership that is, and changes up to it that have not been
    // reported yet are not reported any more. Gives up after
    // kTransferTimeout, as a Fetch does; when the ownership ends meanwhile,
    // the answer offers nothing. Abandons a Fetch under way.
    virtual Contents FetchNow() = 0;
};

// The toolkit's event loop (toolkit.h's Post, Watch and Unwatch), the layer's.
EventLoop& ToolkitEventLoop();
// Provided by the toolkit backend: the backend that suits the desktop the
// program runs on.
std::unique_ptr<Backend> MakeBackend(EventLoop& loop);

}
