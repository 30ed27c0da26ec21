// The system clipboard on Windows: a message-only window on a thread of its
// own hears of every change (AddClipboardFormatListener) and reads it at
// once, and the clipboard's sequence number tells one ownership from the
// next.

#include "platform/clipboard_backend.h"
#include "platform/clipboard_text.h"
#include "platform/win32/message_window.h"
#include "platform/win32/utf16.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include <windows.h>

namespace clipboard {

namespace {

constexpr wchar_t kListenerClass[] = L"LinkweirClipboardListener";

// How often a clipboard held open by another program is tried again.
constexpr DWORD kOpenRetry = 10;

// Every sequence number is an ownership; 0 stays free for kNoOwner.
Ownership CurrentOwnership() { return static_cast<Ownership>(GetClipboardSequenceNumber()) + 1; }

std::chrono::milliseconds Now() { return std::chrono::milliseconds(GetTickCount64()); }

// The first bytes of a global memory block, up to `limit`, as far as its size
// says there are; none when it cannot be had.
std::optional<std::string> BytesOf(HANDLE data, size_t limit)
{
    if (!data)
        return std::nullopt;
    const void* bytes = GlobalLock(data);
    if (!bytes)
        return std::nullopt;
    std::string copy(static_cast<const char*>(bytes), std::min<size_t>(GlobalSize(data), limit));
    GlobalUnlock(data);
    return copy;
}

// What a format on the clipboard means to this program: every format it
// looks at, in one table.
enum class Role {
    UnicodeText,
    // 8-bit text in the code page of its locale; asked for as CF_TEXT
    // whichever of the two is offered, the system making one from the other.
    Text,
    Locale, // the locale the 8-bit text was written in
    Image,
    // Programs mark a copy as nothing to keep by these: password managers
    // do for what they put on the clipboard.
    SecretMark,
    // An X11 password manager's hint, which Wine passes on as a format of
    // its own name: a secret when it says so.
    SecretHint,
    // A secret when its DWORD is 0.
    HistoryAllowed,
};

struct Format {
    Role role;
    UINT standard;          // a standard format's number, or 0
    const char* registered; // else the name it is registered by
};

constexpr Format kFormats[] = {
    { Role::UnicodeText, CF_UNICODETEXT, nullptr },
    { Role::Text, CF_TEXT, nullptr },
    { Role::Text, CF_OEMTEXT, nullptr },
    { Role::Locale, CF_LOCALE, nullptr },
    { Role::Image, CF_BITMAP, nullptr },
    { Role::Image, CF_DIB, nullptr },
    { Role::Image, CF_DIBV5, nullptr },
    { Role::Image, 0, "PNG" },
    { Role::SecretMark, 0, "Clipboard Viewer Ignore" },
    { Role::SecretMark, 0, "ExcludeClipboardContentFromMonitorProcessing" },
    { Role::SecretHint, 0, kSecretHintFormat.data() },
    { Role::HistoryAllowed, 0, "CanIncludeInClipboardHistory" },
};

// The formats' numbers, by the table's order: a registered format's is the
// one this session of the system gives its name.
const std::array<UINT, std::size(kFormats)>& FormatIds()
{
    static const std::array<UINT, std::size(kFormats)> ids = [] {
        std::array<UINT, std::size(kFormats)> made {};
        for (size_t i = 0; i < made.size(); ++i) {
            const Format& format = kFormats[i];
            if (!format.registered) {
                made[i] = format.standard;
                continue;
            }
            std::string_view name = format.registered;
            made[i] = RegisterClipboardFormatW(std::wstring(name.begin(), name.end()).c_str());
        }
        return made;
    }();
    return ids;
}

// The formats the clipboard holds, asked for in one call rather than one a
// format: a copy is read as soon as it is told of, before the next one.
class OfferedFormats {
public:
    OfferedFormats()
    {
        std::vector<UINT> formats(64);
        UINT count = 0;
        while (!GetUpdatedClipboardFormats(formats.data(), static_cast<UINT>(formats.size()), &count)) {
            if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || count <= formats.size() || count > 65536)
                return; // asked one by one below
            formats.resize(count);
        }
        formats.resize(std::min<size_t>(count, formats.size()));
        m_formats = std::move(formats);
        m_listed = true;
    }

    // The number of the first format of the table in `role` that is
    // offered, or 0.
    UINT Offered(Role role) const
    {
        for (size_t i = 0; i < std::size(kFormats); ++i) {
            if (kFormats[i].role == role && Has(FormatIds()[i]))
                return FormatIds()[i];
        }
        return 0;
    }
    bool Has(Role role) const { return Offered(role) != 0; }

private:
    bool Has(UINT format) const
    {
        if (format == 0)
            return false;
        if (!m_listed)
            return IsClipboardFormatAvailable(format) != FALSE;
        return std::find(m_formats.begin(), m_formats.end(), format) != m_formats.end();
    }

    std::vector<UINT> m_formats;
    bool m_listed = false;
};

bool MarkedSecret(const OfferedFormats& offered)
{
    if (offered.Has(Role::SecretMark))
        return true;
    if (UINT hint = offered.Offered(Role::SecretHint)) {
        std::optional<std::string> value = BytesOf(GetClipboardData(hint), 64);
        if (value && HintMeansSecret(*value))
            return true;
    }
    UINT history = offered.Offered(Role::HistoryAllowed);
    if (!history)
        return false;
    std::optional<std::string> allowed = BytesOf(GetClipboardData(history), sizeof(DWORD));
    DWORD value = 1;
    if (!allowed || allowed->size() < sizeof value)
        return false;
    std::memcpy(&value, allowed->data(), sizeof value);
    return value == 0;
}

// The text of a global memory block of `Char`s, up to its first NUL or its
// end, whichever comes first; none when it cannot be had.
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

// The code page the system's 8-bit text on the clipboard is in: the one of
// the locale the owner names, if its block holds one.
UINT CodePageOfText()
{
    LCID id = 0;
    std::optional<std::string> locale = BytesOf(GetClipboardData(CF_LOCALE), sizeof id); // none when not offered
    if (!locale || locale->size() < sizeof id)
        return CP_ACP;
    std::memcpy(&id, locale->data(), sizeof id);
    UINT codePage = 0;
    bool found = GetLocaleInfoW(id, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
                     reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(wchar_t))
        > 0;
    return found && codePage != 0 ? codePage : CP_ACP;
}

// 8-bit text in `codePage` as UTF-8; none when the system cannot turn it.
std::optional<std::string> Utf8OfCodePage(const std::string& text, UINT codePage)
{
    if (text.empty())
        return text;
    if (text.size() > INT_MAX)
        return std::nullopt;
    int size = static_cast<int>(text.size());
    int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    if (MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length) != length)
        return std::nullopt;
    return win32::Utf8Of(wide);
}

// The clipboard's text in UTF-8: its Unicode text, else its 8-bit text
// turned from the code page it is in. None when it is announced but cannot
// be had or turned: an unreadable text, not an empty one.
std::optional<std::string> ReadText(const OfferedFormats& offered)
{
    if (offered.Has(Role::UnicodeText)) {
        if (std::optional<std::wstring> text = TextOf<wchar_t>(GetClipboardData(CF_UNICODETEXT)))
            return win32::Utf8Of(*text);
    }
    if (offered.Has(Role::Text)) {
        if (std::optional<std::string> text = TextOf<char>(GetClipboardData(CF_TEXT)))
            return Utf8OfCodePage(*text, CodePageOfText());
    }
    return std::nullopt;
}

// What the clipboard, open here, offers. A copy marked secret offers
// nothing but that mark.
Contents ReadOpenClipboard(Ownership ownership)
{
    Contents contents = NothingOf(ownership);
    OfferedFormats offered;
    // A secret's text is not even read.
    contents.secret = MarkedSecret(offered);
    if (!contents.secret) {
        contents.offersText = offered.Has(Role::UnicodeText) || offered.Has(Role::Text);
        contents.offersImage = offered.Has(Role::Image);
        if (contents.offersText)
            contents.text = ReadText(offered);
    }
    return contents;
}

// What `ownership` offers, read through `window`, or none while another
// program holds the clipboard open. An ownership that is over offers
// nothing: what the clipboard holds now is a newer one's, which its own
// change brings.
std::optional<Contents> Read(HWND window, Ownership ownership)
{
    if (CurrentOwnership() != ownership)
        return NothingOf(ownership);
    if (!OpenClipboard(window))
        return std::nullopt;
    Contents contents = CurrentOwnership() == ownership ? ReadOpenClipboard(ownership) : NothingOf(ownership);
    // While it is open here nobody else can change it; an owner that
    // renders a format only when asked adds to the same copy.
    CloseClipboard();
    return contents;
}

// Hears of every copy on a thread of its own and reads it there at once, as
// a bare listener does: the program's own work (a long copy into the list,
// its record on the disk) never keeps a copy waiting until the next one has
// taken its place. What it read waits for the program's thread, which its
// window there is told of.
class CopyReader {
public:
    struct Copy {
        Change change;
        std::optional<Contents> contents; // none: it could not be read
    };

    // `told`: a window of the program's thread, sent `arrived` for each copy.
    CopyReader(HWND told, UINT arrived, Ownership start)
        : m_told(told)
        , m_arrived(arrived)
        , m_seen(start)
    {
        m_ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (!m_ready)
            return;
        m_thread = CreateThread(nullptr, 0, &CopyReader::Main, this, 0, nullptr);
        if (m_thread)
            WaitForSingleObject(m_ready, INFINITE);
        CloseHandle(m_ready);
        m_ready = nullptr;
    }

    ~CopyReader()
    {
        if (!m_thread)
            return;
        m_stopping = true;
        // Its queue may be full too: told again until it has gone.
        while (WaitForSingleObject(m_thread, 0) == WAIT_TIMEOUT) {
            PostThreadMessageW(m_threadId, WM_QUIT, 0, 0);
            WaitForSingleObject(m_thread, kOpenRetry);
        }
        CloseHandle(m_thread);
    }
    CopyReader(const CopyReader&) = delete;
    CopyReader& operator=(const CopyReader&) = delete;

    bool Listening() const { return m_listening; }

    // The copies read since the last call, oldest first.
    std::deque<Copy> Take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_copies, {});
    }

private:
    static DWORD WINAPI Main(void* self)
    {
        static_cast<CopyReader*>(self)->Run();
        return 0;
    }

    void Run()
    {
        m_window = win32::MakeMessageOnlyWindow(kReaderClass, ReaderProc, this);
        m_listening = m_window && AddClipboardFormatListener(m_window);
        m_threadId = GetCurrentThreadId();
        // The thread's queue exists once it has asked for a message.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        SetEvent(m_ready);
        while (GetMessageW(&message, nullptr, 0, 0) > 0)
            DispatchMessageW(&message);
        if (m_window) {
            RemoveClipboardFormatListener(m_window);
            DestroyWindow(m_window);
        }
    }

    static LRESULT CALLBACK ReaderProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* reader = reinterpret_cast<CopyReader*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (reader && message == WM_CLIPBOARDUPDATE) {
            reader->Updated();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    void Updated()
    {
        // Opened first of all: a next copy cannot take this one's place
        // while it is looked at. Another reader (Wine's bridge to X11, a
        // clipboard history) may have it open for a moment.
        bool open = OpenClipboard(m_window) != FALSE;
        if (!open) {
            Ownership now = CurrentOwnership();
            ULONGLONG deadline = GetTickCount64() + kBusyWait;
            while (!open && CurrentOwnership() == now && GetTickCount64() < deadline) {
                Sleep(0);
                open = OpenClipboard(m_window) != FALSE;
            }
        }
        Change change { CurrentOwnership(), Now() };
        // The program that owns it now, so that one copying its own text
        // again is not taken for a manager taking it over.
        if (HWND owner = GetClipboardOwner()) {
            DWORD process = 0;
            GetWindowThreadProcessId(owner, &process);
            change.owner = process;
        }
        if (change.ownership <= m_seen) {
            if (open)
                CloseClipboard();
            return;
        }
        m_seen = change.ownership;
        Copy copy { change, std::nullopt };
        if (open) {
            copy.contents = ReadOpenClipboard(change.ownership);
            CloseClipboard();
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_copies.push_back(std::move(copy));
        }
        // A full queue on the program's thread: what was read waits here
        // until there is room to say so.
        while (!PostMessageW(m_told, m_arrived, 0, 0) && !m_stopping)
            Sleep(kOpenRetry);
    }

    static constexpr wchar_t kReaderClass[] = L"LinkweirClipboardReader";
    // How long a clipboard held open by another reader is waited for.
    static constexpr ULONGLONG kBusyWait = 100;

    HWND m_told;
    UINT m_arrived;
    Ownership m_seen; // the reader's thread's own
    HANDLE m_thread = nullptr;
    HANDLE m_ready = nullptr;
    DWORD m_threadId = 0;
    HWND m_window = nullptr;
    bool m_listening = false;
    std::atomic<bool> m_stopping { false };
    std::mutex m_mutex;
    std::deque<Copy> m_copies;
};

class Win32ClipboardBackend final : public Backend {
public:
    explicit Win32ClipboardBackend(EventLoop& loop)
        : m_loop(loop)
    {
    }

    ~Win32ClipboardBackend() override
    {
        m_reader.reset();
        if (m_window)
            DestroyWindow(m_window);
    }

    // A copy stays on the clipboard when its owner quits, and no manager
    // takes one over: another program's copy of the same text is a copy.
    Knowledge Knows() const override { return { false }; }

    Ownership Start(Listener& listener) override
    {
        m_listener = &listener;
        m_window = win32::MakeMessageOnlyWindow(kListenerClass, ListenerProc, this);
        m_reported = CurrentOwnership();
        if (m_window)
            m_reader = std::make_unique<CopyReader>(m_window, kCopyArrived, m_reported);
        return m_reported;
    }

    void Fetch(Ownership ownership) override
    {
        unsigned generation = ++m_fetchGeneration;
        TakeArrived();
        if (std::optional<Contents> kept = TakeKept(ownership)) {
            Answer(generation, std::move(*kept));
            return;
        }
        TryFetch(ownership, generation, GetTickCount64() + static_cast<ULONGLONG>(kTransferTimeout.count()));
    }

    Contents FetchNow() override
    {
        ++m_fetchGeneration;
        ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(kTransferTimeout.count());
        for (;;) {
            TakeArrived();
            Ownership ownership = CurrentOwnership();
            std::optional<Contents> contents = TakeKept(ownership);
            if (!contents)
                contents = Read(m_window, ownership);
            if (contents || GetTickCount64() >= deadline) {
                // Changes up to here are no news any more.
                if (ownership > m_reported)
                    m_reported = ownership;
                return contents ? std::move(*contents) : NothingOf(ownership);
            }
            Sleep(kOpenRetry);
        }
    }

private:
    // A change to tell, or the answer to a Fetch.
    struct Event {
        Change change;
        std::optional<Contents> answer;
        unsigned generation;
    };

    static constexpr UINT kCopyArrived = WM_APP + 1;
    // How much of the copies read as they came and not fetched yet is kept,
    // the newest at least: a burst of short copies while the program is busy
    // with a long one, without holding many long ones.
    static constexpr size_t kKeptCopies = 4096;
    static constexpr size_t kKeptBytes = 64 << 20;

    static LRESULT CALLBACK ListenerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* backend = reinterpret_cast<Win32ClipboardBackend*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        if (backend && message == kCopyArrived) {
            backend->CopiesArrived();
            return 0;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    // The reader's copies are told once the message loop runs again: this
    // may be called while the backend is reading the clipboard.
    void CopiesArrived()
    {
        if (TakeArrived())
            ScheduleTelling();
    }

    bool TakeArrived()
    {
        if (!m_reader)
            return false;
        std::deque<CopyReader::Copy> copies = m_reader->Take();
        for (CopyReader::Copy& copy : copies) {
            if (copy.contents) {
                m_keptBytes += SizeOf(*copy.contents);
                m_kept.push_back(std::move(*copy.contents));
                while (m_kept.size() > 1 && (m_kept.size() > kKeptCopies || m_keptBytes > kKeptBytes))
                    DropOldestKept();
            }
            m_events.push_back(Event { copy.change, std::nullopt, 0 });
        }
        return !copies.empty();
    }

    // What `ownership` was read as when it came; older ones are no use any
    // more.
    std::optional<Contents> TakeKept(Ownership ownership)
    {
        std::optional<Contents> found;
        while (!m_kept.empty() && m_kept.front().ownership <= ownership) {
            if (m_kept.front().ownership == ownership) {
                m_keptBytes -= SizeOf(m_kept.front());
                found = std::move(m_kept.front());
                m_kept.pop_front();
            } else {
                DropOldestKept();
            }
        }
        return found;
    }

    static size_t SizeOf(const Contents& contents) { return contents.text ? contents.text->size() : 0; }

    void DropOldestKept()
    {
        m_keptBytes -= SizeOf(m_kept.front());
        m_kept.pop_front();
    }

    // An answer is told before any change still waiting to be told: the
    // listener has its copy before it hears of the next one.
    void Answer(unsigned generation, Contents contents)
    {
        m_events.push_front(Event { {}, std::move(contents), generation });
        ScheduleTelling();
    }

    void ScheduleTelling()
    {
        if (m_tellingScheduled)
            return;
        m_tellingScheduled = true;
        m_loop.Later(std::chrono::milliseconds(0), [this] {
            m_tellingScheduled = false;
            Tell();
        });
    }

    void Tell()
    {
        if (m_telling)
            return;
        m_telling = true;
        while (!m_events.empty()) {
            Event event = std::move(m_events.front());
            m_events.pop_front();
            if (event.answer) {
                if (event.generation == m_fetchGeneration)
                    m_listener->Fetched(std::move(*event.answer));
            } else if (event.change.ownership > m_reported) {
                m_reported = event.change.ownership;
                m_listener->Changed(event.change);
            }
        }
        m_telling = false;
    }

    void TryFetch(Ownership ownership, unsigned generation, ULONGLONG deadline)
    {
        std::optional<Contents> contents = Read(m_window, ownership);
        if (!contents && GetTickCount64() < deadline) {
            m_loop.Later(std::chrono::milliseconds(kOpenRetry), [this, ownership, generation, deadline] {
                if (generation == m_fetchGeneration)
                    TryFetch(ownership, generation, deadline);
            });
            return;
        }
        Answer(generation, contents ? std::move(*contents) : NothingOf(ownership));
    }

    EventLoop& m_loop;
    Listener* m_listener = nullptr;
    HWND m_window = nullptr;
    std::unique_ptr<CopyReader> m_reader;
    Ownership m_reported = kNoOwner; // changes up to this one are told
    unsigned m_fetchGeneration = 0;  // a Fetch answers only while no newer one came
    std::deque<Contents> m_kept;
    size_t m_keptBytes = 0;
    std::deque<Event> m_events;
    bool m_tellingScheduled = false;
    bool m_telling = false;
};

} // namespace

std::unique_ptr<Backend> MakeBackend(EventLoop& loop) { return std::make_unique<Win32ClipboardBackend>(loop); }

}
