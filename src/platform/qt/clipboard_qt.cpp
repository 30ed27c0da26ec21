#include "platform/clipboard.h"
#include "platform/qt/registry.h"
#include "platform/window.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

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
};

ClipboardState& State()
{
    static ClipboardState state;
    return state;
}

constexpr HGLOBAL kTextHandle = 1;

void WatchSystemClipboard()
{
    ClipboardState& state = State();
    if (state.watching || !QGuiApplication::instance())
        return;
    state.watching = true;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::instance(), [](QClipboard::Mode mode) {
        if (mode == QClipboard::Clipboard && State().head)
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
    if (!state.haveText) {
        const QMimeData* data = SystemClipboard();
        if (!data || !data->hasText())
            return 0;
        state.text = SystemTextBytes(*data);
        state.haveText = true;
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
