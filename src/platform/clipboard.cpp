// The old clipboard's calls over the desktop's: the viewer chain, the
// clipboard's open state, and what the viewers see of a copy.

#include "platform/clipboard.h"

#include "platform/clipboard_copy_queue.h"
#include "platform/clipboard_source.h"
#include "platform/window.h"

#include <optional>
#include <utility>
#include <vector>

using namespace clipboard;

namespace {

constexpr HGLOBAL kTextHandle = 1;

// The formats a viewer may ask for, and which of a copy's offers each
// stands for: text as plain and as OEM text, as the old clipboard made one
// from the other; there is no display text.
struct OfferedFormat {
    UINT format;
    bool Contents::*offered;
};
constexpr OfferedFormat kOfferedFormats[] = {
    { CF_TEXT, &Contents::offersText },
    { CF_OEMTEXT, &Contents::offersText },
    { CF_BITMAP, &Contents::offersImage },
};

// The program only reads the clipboard. Each copy is passed down the chain
// once, as one WM_DRAWCLIPBOARD, with the contents of that very ownership
// fetched once beforehand; the viewers' IsClipboardFormatAvailable and
// GetClipboardData answer from them.
class ViewerChain final : private CopyQueue::Viewers {
public:
    HWND Join(HWND hWnd)
    {
        m_copies.Start();
        HWND previous = m_head;
        m_head = hWnd;
        // The new viewer looks at the clipboard before the call returns.
        m_copies.TellNewViewer();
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
        for (const OfferedFormat& offered : kOfferedFormats) {
            if (offered.format == format)
                return Current().*offered.offered ? TRUE : FALSE;
        }
        return FALSE;
    }

    HGLOBAL Data(UINT format)
    {
        if (!m_open || format != CF_TEXT)
            return 0;
        // Outside a notification the text is fetched when first asked for
        // and kept while the clipboard stays open.
        if (!m_delivering && !m_read && m_copies.Started())
            m_read = m_copies.ReadNow();
        return Current().text ? kTextHandle : 0;
    }

    const Contents* Locked(HGLOBAL memory) const
    {
        const Contents& contents = Current();
        if (memory != kTextHandle || !m_open || !contents.text)
            return nullptr;
        return &contents;
    }

private:
    // CopyQueue::Viewers
    bool Any() const override { return m_head != 0; }
    bool Notifying() const override { return m_delivering; }
    void Looked(const Contents& shown) override
    {
        m_known = NothingOf(shown.ownership);
        m_known.offersText = shown.offersText;
        m_known.offersImage = shown.offersImage;
    }
    void Notify(Contents shown) override
    {
        std::optional<Contents> outer = std::exchange(m_delivered, std::move(shown));
        bool wasDelivering = std::exchange(m_delivering, true);
        SendMessage(m_head, WM_DRAWCLIPBOARD, 0, 0);
        m_delivering = wasDelivering;
        m_delivered = std::move(outer);
    }

    const Contents& Current() const
    {
        if (m_delivering && m_delivered)
            return *m_delivered;
        if (m_read)
            return *m_read;
        return m_known;
    }

    CopyQueue m_copies { *this };
    HWND m_head = 0;
    bool m_open = false;
    bool m_delivering = false;
    std::optional<Contents> m_delivered; // what the notification under way shows
    std::optional<Contents> m_read;      // fetched outside a notification, while open
    Contents m_known;                    // the formats of the ownership looked at last
};

ViewerChain& Chain()
{
    static ViewerChain* chain = new ViewerChain; // outlives every window
    // A test standing in for the desktop's clipboard has it made anew;
    // whatever the old one still has scheduled finds it where it was, so it
    // is kept.
    if (StandInClipboardChanged()) {
        static auto* retired = new std::vector<ViewerChain*>;
        retired->push_back(chain);
        chain = new ViewerChain;
    }
    return *chain;
}

}

HWND SetClipboardViewer(HWND hWnd) { return Chain().Join(hWnd); }
BOOL ChangeClipboardChain(HWND remove, HWND next) { return Chain().Leave(remove, next); }
HWND GetClipboardViewer() { return Chain().Head(); }
BOOL IsClipboardFormatAvailable(UINT format) { return Chain().Offers(format); }
BOOL OpenClipboard(HWND hWnd) { return Chain().Open(hWnd); }
HGLOBAL GetClipboardData(UINT format) { return Chain().Data(format); }
BOOL CloseClipboard() { return Chain().Close(); }

void* GlobalLock(HGLOBAL memory)
{
    const Contents* locked = Chain().Locked(memory);
    return locked ? const_cast<char*>(locked->text->c_str()) : nullptr;
}

BOOL GlobalUnlock(HGLOBAL memory) { return memory == kTextHandle ? TRUE : FALSE; }

std::optional<std::uint64_t> ClipboardTextDigest(HGLOBAL memory)
{
    const Contents* locked = Chain().Locked(memory);
    return locked ? std::optional<std::uint64_t>(locked->digest) : std::nullopt;
}
