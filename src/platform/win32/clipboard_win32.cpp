// The system clipboard on Windows: a message-only window of its own hears of
// every change (AddClipboardFormatListener), and the clipboard's sequence
// number tells one ownership from the next.

#include "platform/clipboard_backend.h"
#include "platform/win32/event_loop_win32.h"
#include "platform/win32/message_window.h"
#include "platform/win32/utf16.h"

#include <cstring>
#include <utility>

#include <windows.h>

namespace clipboard {

namespace {

constexpr wchar_t kListenerClass[] = L"LinkweirClipboardListener";

// How often a clipboard held open by another program is tried again.
constexpr DWORD kOpenRetry = 10;

// Every sequence number is an ownership; 0 stays free for kNoOwner.
Ownership CurrentOwnership() { return static_cast<Ownership>(GetClipboardSequenceNumber()) + 1; }

std::chrono::milliseconds Now() { return std::chrono::milliseconds(GetTickCount64()); }

// The formats by which programs mark a copy as nothing to keep: password
// managers use them for what they put on the clipboard.
bool MarkedSecret()
{
    static const UINT ignore = RegisterClipboardFormatW(L"Clipboard Viewer Ignore");
    static const UINT exclude = RegisterClipboardFormatW(L"ExcludeClipboardContentFromMonitorProcessing");
    static const UINT history = RegisterClipboardFormatW(L"CanIncludeInClipboardHistory");
    if ((ignore && IsClipboardFormatAvailable(ignore)) || (exclude && IsClipboardFormatAvailable(exclude)))
        return true;
    if (!history || !IsClipboardFormatAvailable(history))
        return false;
    HANDLE data = GetClipboardData(history);
    if (!data)
        return false;
    bool excluded = false;
    if (GlobalSize(data) >= sizeof(DWORD)) {
        if (const void* value = GlobalLock(data)) {
            DWORD allowed = 0;
            std::memcpy(&allowed, value, sizeof allowed);
            excluded = allowed == 0;
            GlobalUnlock(data);
        }
    }
    return excluded;
}

bool OffersImage()
{
    static const UINT png = RegisterClipboardFormatW(L"PNG");
    return IsClipboardFormatAvailable(CF_BITMAP) || IsClipboardFormatAvailable(CF_DIB)
        || IsClipboardFormatAvailable(CF_DIBV5) || (png && IsClipboardFormatAvailable(png));
}

bool OffersText()
{
    return IsClipboardFormatAvailable(CF_UNICODETEXT) || IsClipboardFormatAvailable(CF_TEXT)
        || IsClipboardFormatAvailable(CF_OEMTEXT);
}

// The text of a global memory block of `unit`-sized characters, up to its
// first NUL or its end, whichever comes first.
template<typename Char>
std::optional<std::basic_string<Char>> TextOf(HANDLE data)
{
    if (!data)
        return std::nullopt;
    const Char* text = static_cast<const Char*>(GlobalLock(data));
    if (!text)
        return std::nullopt;
    size_t limit = GlobalSize(data) / sizeof(Char);
    size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    std::basic_string<Char> copy(text, length);
    GlobalUnlock(data);
    return copy;
}

// The code page the system's 8-bit text on the clipboard is in.
UINT CodePageOfText()
{
    if (HANDLE locale = GetClipboardData(CF_LOCALE)) {
        if (const LCID* id = static_cast<const LCID*>(GlobalLock(locale))) {
            UINT codePage = 0;
            bool found = GetLocaleInfoW(*id, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t)) > 0;
            GlobalUnlock(locale);
            if (found && codePage != 0)
                return codePage;
        }
    }
    return CP_ACP;
}

// The clipboard's text in UTF-8: its Unicode text, else its 8-bit text
// turned from the code page it is in.
std::optional<std::string> ReadText()
{
    if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        if (std::optional<std::wstring> text = TextOf<wchar_t>(GetClipboardData(CF_UNICODETEXT)))
            return win32::Utf8Of(*text);
    }
    if (IsClipboardFormatAvailable(CF_TEXT)) {
        if (std::optional<std::string> text = TextOf<char>(GetClipboardData(CF_TEXT))) {
            if (text->empty())
                return text;
            UINT codePage = CodePageOfText();
            int length = MultiByteToWideChar(codePage, 0, text->data(), static_cast<int>(text->size()), nullptr, 0);
            if (length > 0) {
                std::wstring wide(static_cast<size_t>(length), L'\0');
                MultiByteToWideChar(codePage, 0, text->data(), static_cast<int>(text->size()), wide.data(), length);
                return win32::Utf8Of(wide);
            }
        }
    }
    return std::nullopt;
}

class Win32ClipboardBackend final : public Backend {
public:
    explicit Win32ClipboardBackend(EventLoop& loop)
        : m_loop(loop)
    {
    }

    ~Win32ClipboardBackend() override
    {
        if (m_window) {
            RemoveClipboardFormatListener(m_window);
            DestroyWindow(m_window);
        }
    }

    // A copy stays on the clipboard when its owner quits, and no manager
    // takes one over: another program's copy of the same text is a copy.
    Knowledge Knows() const override { return { false }; }

    Ownership Start(Listener& listener) override
    {
        m_listener = &listener;
        m_window = win32::MakeMessageOnlyWindow(kListenerClass, ListenerProc, this);
        if (m_window)
            AddClipboardFormatListener(m_window);
        m_reported = CurrentOwnership();
        return m_reported;
    }

    void Fetch(Ownership ownership) override
    {
        ++m_fetchGeneration;
        TryFetch(ownership, m_fetchGeneration, GetTickCount64() + static_cast<ULONGLONG>(kTransferTimeout.count()));
    }

    Contents FetchNow() override
    {
        ++m_fetchGeneration;
        ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(kTransferTimeout.count());
        for (;;) {
            Ownership ownership = CurrentOwnership();
            std::optional<Contents> contents = Read(ownership);
            if (contents || GetTickCount64() >= deadline) {
                // Changes up to here are no news any more.
                if (ownership > m_reported)
                    m_reported = ownership;
                return contents ? std::move(*contents) : NothingOf(ownership);
            }
            Sleep(kOpenRetry);
        }
    }

    // From the listener window's procedure: tells of the change once the
    // message loop runs again, since the procedure may be called while this
    // backend is reading the clipboard.
    void ClipboardUpdated()
    {
        Change change { CurrentOwnership(), Now() };
        // The program that owns it now, so that one copying its own text
        // again is not taken for a manager taking it over.
        if (HWND owner = GetClipboardOwner()) {
            DWORD process = 0;
            GetWindowThreadProcessId(owner, &process);
            change.owner = process;
        }
        m_loop.Later(std::chrono::milliseconds(0), [this, change] {
            if (change.ownership <= m_reported)
                return;
            m_reported = change.ownership;
            m_listener->Changed(change);
        });
    }

private:
    static LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* backend = reinterpret_cast<Win32ClipboardBackend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (backend && message == WM_CLIPBOARDUPDATE) {
            backend->ClipboardUpdated();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // What `ownership` offers, or none while another program holds the
    // clipboard open. An ownership that is over offers nothing: what the
    // clipboard holds now is a newer one's, which its own change brings.
    // A copy marked secret offers nothing but that mark.
    std::optional<Contents> Read(Ownership ownership)
    {
        if (CurrentOwnership() != ownership)
            return NothingOf(ownership);
        if (!OpenClipboard(m_window))
            return std::nullopt;
        Contents contents = NothingOf(ownership);
        if (CurrentOwnership() == ownership) {
            // A secret's text is not even read.
            contents.secret = MarkedSecret();
            if (!contents.secret) {
                contents.offersText = OffersText();
                contents.offersImage = OffersImage();
                if (contents.offersText)
                    contents.text = ReadText();
            }
        }
        // While it is open here nobody else can change it; an owner that
        // renders a format only when asked adds to the same copy.
        CloseClipboard();
        return contents;
    }

    void TryFetch(Ownership ownership, unsigned generation, ULONGLONG deadline)
    {
        std::optional<Contents> contents = Read(ownership);
        if (!contents && GetTickCount64() < deadline) {
            m_loop.Later(std::chrono::milliseconds(kOpenRetry), [this, ownership, generation, deadline] {
                if (generation == m_fetchGeneration)
                    TryFetch(ownership, generation, deadline);
            });
            return;
        }
        Contents answer = contents ? std::move(*contents) : NothingOf(ownership);
        m_loop.Later(std::chrono::milliseconds(0), [this, generation, answer = std::move(answer)]() mutable {
            if (generation == m_fetchGeneration)
                m_listener->Fetched(std::move(answer));
        });
    }

    EventLoop& m_loop;
    Listener* m_listener = nullptr;
    HWND m_window = nullptr;
    Ownership m_reported = kNoOwner; // changes up to this one are told
    unsigned m_fetchGeneration = 0;  // a Fetch answers only while no newer one came
};

} // namespace

EventLoop& ToolkitEventLoop()
{
    static win32::MessageLoopTasks* loop = new win32::MessageLoopTasks; // lives as long as the clipboard code
    return *loop;
}

std::unique_ptr<Backend> MakeBackend(EventLoop& loop) { return std::make_unique<Win32ClipboardBackend>(loop); }

}
