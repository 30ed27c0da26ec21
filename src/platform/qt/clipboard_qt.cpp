#include "platform/clipboard.h"
#include "platform/qt/registry.h"
#include "platform/wayland/data_control_watch.h"
#include "platform/window.h"

#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// The program only reads the system clipboard: it never sets, clears or takes
// it over. Each change of the desktop's clipboard (not the primary
// selection) starts one WM_DRAWCLIPBOARD down the viewer chain.
struct ClipboardState {
    HWND head = 0;
    HWND openedBy = 0;
    bool open = false;
    bool watching = false;
    std::string text; // valid while the clipboard is open and the text was asked for
    bool haveText = false;
    std::string lastRead; // the text a viewer last asked for
    bool readAny = false;
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

constexpr HGLOBAL kTextHandle = 1;

// Qt reports every change of the X11 clipboard's owner, but reading the text
// always gives what is on the clipboard now. A change that has already been
// overtaken by a newer copy (its owner is no longer the owner) is therefore
// skipped: the newer copy has its own notification on the way, and reading
// for both would catch the newer text twice. A change is also passed on only
// once per ownership, which the X server stamps with a time.
//
// Clipboard managers keep a copy of what was copied and take the clipboard
// over the moment its owner goes away (the program one copied from quits).
// That is no new copy: an owner that takes over within a second of the loss
// and offers exactly the text last read is not reported.
class X11OwnershipStamps : public QAbstractNativeEventFilter {
public:
    bool Start()
    {
        auto* x11 = qApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x11 || !x11->connection())
            return false;
        xcb_connection_t* connection = x11->connection();
        m_connection = connection;
        xcb_query_extension_reply_t* extension = xcb_query_extension_reply(connection,
            xcb_query_extension(connection, 6, "XFIXES"), nullptr);
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(connection,
            xcb_intern_atom(connection, 1, 9, "CLIPBOARD"), nullptr);
        bool usable = extension && extension->present && atom;
        if (usable) {
            m_eventBase = extension->first_event;
            m_clipboardAtom = atom->atom;
            qGuiApp->installNativeEventFilter(this);
        }
        free(extension);
        free(atom);
        return usable;
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != m_eventBase)
            return false;
        // The selection notify event of the XFIXES extension.
        struct SelectionNotify {
            uint8_t responseType, subtype;
            uint16_t sequence;
            uint32_t window, owner, selection, timestamp, selectionTimestamp;
        };
        auto* notify = reinterpret_cast<const SelectionNotify*>(event);
        if (notify->selection == m_clipboardAtom) {
            m_takenOverAfterLoss = notify->owner != 0 && m_lostAt != 0 && notify->timestamp - m_lostAt <= 1000;
            m_lostAt = notify->owner == 0 ? std::max<uint32_t>(notify->timestamp, 1) : 0;
            m_current = notify->selectionTimestamp;
            m_currentOwner = notify->owner;
        }
        return false;
    }

    bool TakenOverAfterLoss() const { return m_takenOverAfterLoss; }

    // True once for each ownership of the clipboard that is still current.
    bool IsNewChange()
    {
        xcb_get_selection_owner_reply_t* owner = xcb_get_selection_owner_reply(m_connection,
            xcb_get_selection_owner(m_connection, m_clipboardAtom), nullptr);
        bool overtaken = owner && owner->owner != m_currentOwner;
        free(owner);
        if (overtaken)
            return false;
        if (m_currentOwner == 0)
            return true; // the owner went away: let the viewers look (they find no text)
        if (m_current == m_lastPassed && m_passedAny)
            return false;
        m_lastPassed = m_current;
        m_passedAny = true;
        return true;
    }

private:
    xcb_connection_t* m_connection = nullptr;
    int m_eventBase = -1;
    uint32_t m_clipboardAtom = 0;
    uint32_t m_current = 0;
    uint32_t m_currentOwner = 1;
    uint32_t m_lastPassed = 0;
    bool m_passedAny = false;
    uint32_t m_lostAt = 0; // server time at which the owner went away, 0 while there is one
    bool m_takenOverAfterLoss = false;
};

X11OwnershipStamps* Stamps()
{
    static X11OwnershipStamps* stamps = [] {
        auto* filter = new X11OwnershipStamps;
        if (!filter->Start()) {
            delete filter;
            return static_cast<X11OwnershipStamps*>(nullptr);
        }
        return filter;
    }();
    return stamps;
}

std::string CurrentText();

// On Wayland a program hears of copies only while it has the keyboard focus
// (and then again at every focus change); the data-control protocol reports
// every change in the background. It serves whichever platform the window is on.
wayland::DataControlWatch* g_wayland = nullptr;

bool WatchWayland()
{
    QString platform = QGuiApplication::platformName();
    bool desktop = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    if (!desktop)
        return false;
    std::string why;
    g_wayland = wayland::DataControlWatch::Start(why).release();
    if (g_wayland) {
        g_wayland->OnChange([] {
            if (State().head)
                SendMessage(State().head, WM_DRAWCLIPBOARD, 0, 0);
        });
        return true;
    }
    if (platform == QLatin1String("xcb"))
        return false;
    std::fprintf(stderr, "linkweir: background capture is not available on this desktop: %s, and there is no X server to watch instead\n", why.c_str());
    return true;
}

void WatchSystemClipboard()
{
    ClipboardState& state = State();
    if (state.watching || !QGuiApplication::instance())
        return;
    state.watching = true;
    if (WatchWayland())
        return;
    Stamps();
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::instance(), [](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard || !State().head)
            return;
        if (X11OwnershipStamps* stamps = Stamps(); stamps) {
            if (!stamps->IsNewChange())
                return;
            if (stamps->TakenOverAfterLoss() && State().readAny && CurrentText() == State().lastRead)
                return;
        }
        SendMessage(State().head, WM_DRAWCLIPBOARD, 0, 0);
    });
}

const QMimeData* SystemClipboard()
{
    if (!QGuiApplication::instance())
        return nullptr;
    return QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
}

bool SystemHasText()
{
    const QMimeData* data = SystemClipboard();
    return data && data->hasText();
}

std::string SystemTextBytes(const QMimeData& data)
{
    QByteArray bytes;
    if (data.hasFormat(QStringLiteral("text/plain;charset=utf-8")))
        bytes = data.data(QStringLiteral("text/plain;charset=utf-8"));
    else
        bytes = data.text().toUtf8();
    std::string text(bytes.constData(), static_cast<size_t>(bytes.size()));
    if (size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    return text;
}

std::string CurrentText()
{
    const QMimeData* data = SystemClipboard();
    return data && data->hasText() ? SystemTextBytes(*data) : std::string();
}

}

HWND SetClipboardViewer(HWND hWnd)
{
    WatchSystemClipboard();
    HWND previous = State().head;
    State().head = hWnd;
    SendMessage(hWnd, WM_DRAWCLIPBOARD, 0, 0);
    return previous;
}

BOOL ChangeClipboardChain(HWND remove, HWND next)
{
    ClipboardState& state = State();
    if (state.head == remove) {
        state.head = next;
        return TRUE;
    }
    if (state.head)
        SendMessage(state.head, WM_CHANGECBCHAIN, remove, MAKELPARAM(next, 0));
    return TRUE;
}

HWND GetClipboardViewer() { return State().head; }

BOOL IsClipboardFormatAvailable(UINT format)
{
    // Text is offered as plain and as OEM text, as the old clipboard
    // synthesised one from the other; there is no display text here.
    if (g_wayland) {
        if (format == CF_TEXT || format == CF_OEMTEXT)
            return g_wayland->Current().text ? TRUE : FALSE;
        return format == CF_BITMAP && g_wayland->Current().image ? TRUE : FALSE;
    }
    if (format == CF_TEXT || format == CF_OEMTEXT)
        return SystemHasText() ? TRUE : FALSE;
    if (format == CF_BITMAP) {
        const QMimeData* data = SystemClipboard();
        return data && data->hasImage() ? TRUE : FALSE;
    }
    return FALSE;
}

BOOL OpenClipboard(HWND hWnd)
{
    ClipboardState& state = State();
    if (state.open)
        return FALSE;
    state.open = true;
    state.openedBy = hWnd;
    state.haveText = false;
    state.text.clear();
    return TRUE;
}

HGLOBAL GetClipboardData(UINT format)
{
    ClipboardState& state = State();
    if (!state.open || format != CF_TEXT)
        return 0;
    if (!state.haveText && g_wayland) {
        const std::optional<std::string>& bytes = g_wayland->Current().bytes;
        if (!bytes)
            return 0;
        state.text = bytes->substr(0, bytes->find('\0'));
        state.haveText = true;
    }
    if (!state.haveText) {
        const QMimeData* data = SystemClipboard();
        if (!data || !data->hasText())
            return 0;
        state.text = SystemTextBytes(*data);
        state.haveText = true;
        state.lastRead = state.text;
        state.readAny = true;
    }
    return kTextHandle;
}

BOOL CloseClipboard()
{
    ClipboardState& state = State();
    if (!state.open)
        return FALSE;
    state.open = false;
    state.openedBy = 0;
    state.haveText = false;
    state.text.clear();
    state.text.shrink_to_fit();
    return TRUE;
}

void* GlobalLock(HGLOBAL memory)
{
    ClipboardState& state = State();
    if (memory != kTextHandle || !state.open || !state.haveText)
        return nullptr;
    return state.text.data();
}

BOOL GlobalUnlock(HGLOBAL memory) { return memory == kTextHandle ? TRUE : FALSE; }
