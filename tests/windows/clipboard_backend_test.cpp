// The Win32 clipboard backend against Wine's real clipboard: what each kind
// of copy is reported as offering, and that a copy made after Start is told
// as a change, from the message loop, and fetched.

#include "platform/clipboard_backend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using namespace clipboard;

// One clipboard format with its raw bytes. A non-empty `registered` name wins over `standard`, so
// a standard format such as CF_DIB leaves the name empty.
struct Format {
    std::wstring registered; // empty: `standard`
    UINT standard = 0;
    std::string bytes;
};

// The byte count takes in the terminating NUL, which c_str() guarantees: with Windows' two-byte
// wchar_t, L"ab" becomes six bytes.
Format Unicode(const std::wstring& text)
{
    std::string bytes(reinterpret_cast<const char*>(text.c_str()), (text.size() + 1) * sizeof(wchar_t));
    return { L"", CF_UNICODETEXT, bytes };
}
// The value goes in as its four bytes in memory order, so 0 becomes four zero bytes and not the
// text "0".
Format Dword(const std::wstring& name, DWORD value)
{
    return { name, 0, std::string(reinterpret_cast<const char*>(&value), sizeof value) };
}

// Puts `formats` on the clipboard as one copy, as another program would:
// a clipboard that a reader holds open (the backend's own, reading the copy
// before) is tried again.
void Copy(const std::vector<Format>& formats)
{
    ULONGLONG deadline = GetTickCount64() + 5000;
    while (!OpenClipboard(nullptr) && GetTickCount64() < deadline)
        Sleep(1);
    ASSERT_LT(GetTickCount64(), deadline) << "the clipboard stayed open";
    EmptyClipboard();
    for (const Format& format : formats) {
        HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, format.bytes.size());
        std::memcpy(GlobalLock(memory), format.bytes.data(), format.bytes.size());
        GlobalUnlock(memory);
        UINT id = format.registered.empty() ? format.standard : RegisterClipboardFormatW(format.registered.c_str());
        SetClipboardData(id, memory);
    }
    CloseClipboard();
}

// Keeps what the backend tells: the ownership of every change in order, but just the latest
// fetched contents. `fetched` stays empty until an answer arrives, which is what the waits below
// test.
class Recorder final : public Backend::Listener {
public:
    void Changed(const Change& change) override { changes.push_back(change.ownership); }
    void Fetched(Contents contents) override { fetched = std::move(contents); }
    std::vector<Ownership> changes;
    std::optional<Contents> fetched;
};

// Runs the thread's message loop until `done` holds, for up to five seconds.
template<typename Done>
bool PumpUntil(Done done)
{
    ULONGLONG deadline = GetTickCount64() + 5000;
    while (!done() && GetTickCount64() < deadline) {
        // Wakes for a message or after 50 ms, so `done` and the deadline are looked at again even
        // when the queue stays quiet.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
        MSG message;
        // Empties the queue before waiting again, since the wait doesn't return for messages that
        // were already there and seen by an earlier peek.
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Asked once more, so a condition met by the last messages before the deadline still counts.
    return done();
}

// A copy and what the fetched contents should say of it. An empty `text` means that no text may
// come back, which differs from an empty string.
struct Case {
    const char* name;
    std::vector<Format> formats;
    bool offersText;
    std::optional<std::string> text;
    bool offersImage;
    bool secret;
};

TEST(WindowsClipboardBackend, EachKindOfCopyOffersWhatItShould)
{
    BITMAPINFOHEADER header = {};
    header.biSize = sizeof header;
    header.biWidth = 1;
    header.biHeight = 1;
    header.biPlanes = 1;
    header.biBitCount = 32;
    std::string dib(reinterpret_cast<const char*>(&header), sizeof header);
    dib += std::string(4, '\xff');
    const Case cases[] = {
        { "Unicode text, as UTF-8", { Unicode(L"https://\u00e4.example/\u2713 \U0001F517") }, true,
            "https://\xc3\xa4.example/\xe2\x9c\x93 \xf0\x9f\x94\x97", false, false },
        { "text up to its NUL", { { L"", CF_UNICODETEXT, std::string("a\0\0\0b\0\0\0", 8) } }, true, "a", false, false },
        { "8-bit text only", { { L"", CF_TEXT, std::string("mailto:x@y.example\0", 19) } }, true, "mailto:x@y.example", false, false },
        { "a picture", { { L"", CF_DIB, dib } }, false, std::nullopt, true, false },
        { "a password manager's secret", { Unicode(L"Tr1ck@mail.box"), { L"Clipboard Viewer Ignore", 0, std::string(1, '\0') } }, false,
            std::nullopt, false, true },
        { "text kept from monitors", { Unicode(L"https://x.example/?k=Secret1"),
            { L"ExcludeClipboardContentFromMonitorProcessing", 0, std::string(1, '\0') } }, false, std::nullopt, false, true },
        { "text kept from the history", { Unicode(L"https://x.example/?k=Secret1"), Dword(L"CanIncludeInClipboardHistory", 0) },
            false, std::nullopt, false, true },
        { "text the history may keep", { Unicode(L"https://ok.example/"), Dword(L"CanIncludeInClipboardHistory", 1) },
            true, "https://ok.example/", false, false },
        // An X11 password manager's hint, as Wine passes it on: a format of its name.
        { "an X11 password manager's secret", { Unicode(L"https://x.example/?k=Secret1"), { L"x-kde-passwordManagerHint", 0, "secret" } },
            false, std::nullopt, false, true },
        { "an X11 hint that is no secret", { Unicode(L"https://ok.example/"), { L"x-kde-passwordManagerHint", 0, "public" } },
            true, "https://ok.example/", false, false },
        // Blocks too short for what they should hold are not read past their end.
        { "a history mark too short to say", { Unicode(L"https://ok.example/"), { L"CanIncludeInClipboardHistory", 0, std::string(1, '\0') } },
            true, "https://ok.example/", false, false },
        { "8-bit text with a locale too short to name one", { { L"", CF_TEXT, std::string("https://ok.example/\0", 20) },
            { L"", CF_LOCALE, std::string(1, '\x09') } }, true, "https://ok.example/", false, false },
    };
    auto backend = MakeBackend(ToolkitEventLoop());
    Recorder recorder;
    backend->Start(recorder);
    for (const Case& c : cases) {
        Copy(c.formats);
        Contents contents = backend->FetchNow();
        EXPECT_EQ(contents.offersText, c.offersText) << c.name;
        EXPECT_EQ(contents.text, c.text) << c.name;
        EXPECT_EQ(contents.offersImage, c.offersImage) << c.name;
        EXPECT_EQ(contents.secret, c.secret) << c.name;
    }
}

TEST(WindowsClipboardBackend, ACopyIsToldFromTheLoopAndFetchedOnce)
{
    auto backend = MakeBackend(ToolkitEventLoop());
    Recorder recorder;
    // The ownership at Start is the mark that the first copy's must exceed.
    Ownership start = backend->Start(recorder);
    Copy({ Unicode(L"https://one.example/") });
    // Nothing is told from inside a call; the loop tells it.
    EXPECT_TRUE(recorder.changes.empty());
    ASSERT_TRUE(PumpUntil([&] { return !recorder.changes.empty(); }));
    // The last entry is taken, as the test doesn't fix how many changes one copy brings.
    Ownership copy = recorder.changes.back();
    EXPECT_GT(copy, start);
    // Fetch answers through the listener from the loop, not before it returns; the check after it
    // holds it to that.
    backend->Fetch(copy);
    EXPECT_FALSE(recorder.fetched);
    ASSERT_TRUE(PumpUntil([&] { return recorder.fetched.has_value(); }));
    EXPECT_EQ(recorder.fetched->ownership, copy);
    EXPECT_EQ(recorder.fetched->text, "https://one.example/");

    // An ownership that is over offers nothing: the newer one's change
    // brings its text.
    Copy({ Unicode(L"https://two.example/") });
    // Must come before the Fetch, or the wait below would end at once on the first copy's
    // contents.
    recorder.fetched.reset();
    backend->Fetch(copy);
    ASSERT_TRUE(PumpUntil([&] { return recorder.fetched.has_value(); }));
    EXPECT_FALSE(recorder.fetched->text);
    // The second copy's change may already have come during the wait above. Looking at the last
    // entry works in either order.
    ASSERT_TRUE(PumpUntil([&] { return recorder.changes.back() > copy; }));
}

// Copies that come one right after the other (a program copying in a loop,
// a burst) are each read as they come, and fetched as they were once their
// turn comes, though a newer copy has taken their place by then.
TEST(WindowsClipboardBackend, EachCopyOfABurstIsFetchedAsItWas)
{
    auto backend = MakeBackend(ToolkitEventLoop());
    Recorder recorder;
    backend->Start(recorder);
    std::vector<Ownership> copies;
    for (const wchar_t* text : { L"https://one.example/", L"https://two.example/", L"https://three.example/" }) {
        Copy({ Unicode(text) });
        ASSERT_TRUE(PumpUntil([&] { return recorder.changes.size() > copies.size(); })) << "no change told";
        copies.push_back(recorder.changes.back());
    }
    const char* expected[] = { "https://one.example/", "https://two.example/", "https://three.example/" };
    for (size_t i = 0; i < copies.size(); ++i) {
        recorder.fetched.reset();
        backend->Fetch(copies[i]);
        ASSERT_TRUE(PumpUntil([&] { return recorder.fetched.has_value(); }));
        EXPECT_EQ(recorder.fetched->ownership, copies[i]);
        EXPECT_EQ(recorder.fetched->text, expected[i]);
    }
}

}
