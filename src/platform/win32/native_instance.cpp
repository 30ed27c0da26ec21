/*
 * Lets one copy of the program per user and session find out that another is running and hand it a
 * request. A named mutex decides which copy came first; it is never waited on, as its mere
 * existence is the lock. A later copy can look up the other's dialog by class and caption, then
 * send it the request with WM_COPYDATA and wait for the answer.
 */
#include "platform/win32/native_instance.h"

#include "platform/win32/native_handles.h"

#include <sddl.h>

#include <cstddef>
#include <memory>

namespace win32 {

namespace {

constexpr UINT kAnswerMilliseconds = 3000;

// The user's SID as text, or else the user's name: two users of one session
// (runas) each get a copy of their own.
std::wstring UserName()
{
    std::wstring name;
    HANDLE token = nullptr;
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        DWORD size = 0;
        // This call is meant to fail: it only tells how many bytes the answer needs.
        GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        // New memory, aligned for the structure and the SID after it.
        std::unique_ptr<std::byte[]> buffer(new std::byte[size ? size : 1]);
        // The SID that user->User.Sid points to lies in the same buffer, which must live until it
        // has been turned into text.
        auto* user = reinterpret_cast<TOKEN_USER*>(buffer.get());
        LPWSTR sid = nullptr;
        if (size && GetTokenInformation(token, TokenUser, user, size, &size) && ConvertSidToStringSidW(user->User.Sid, &sid)) {
            name = sid;
            LocalFree(sid);
        }
        CloseHandle(token);
    }
    if (name.empty()) {
        wchar_t user[257] = {};
        DWORD length = 257;
        if (GetUserNameW(user, &length))
            name = user;
    }
    // A backslash in an object's name separates its namespace, so only the one after Local may
    // stay: DOM\ann becomes DOM_ann.
    for (wchar_t& c : name) {
        if (c == L'\\')
            c = L'_';
    }
    return name;
}

}

LockState TakeSessionLock(const std::wstring& name, Handle& lock)
{
    std::wstring mutexName = L"Local\\" + name + L"-" + UserName();
    HANDLE mutex = CreateMutexW(nullptr, FALSE, mutexName.c_str());
    if (!mutex)
        return LockState::Unavailable;
    // An existing mutex still yields a handle, and only the last error, read at once, tells the
    // difference. The handle is closed so that this copy does not keep the name alive after the
    // first has ended.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return LockState::HeldByAnother;
    }
    lock = reinterpret_cast<Handle>(mutex);
    return LockState::Ours;
}

void ReleaseLock(Handle lock)
{
    if (lock)
        CloseHandle(reinterpret_cast<HANDLE>(lock));
}

Handle FindPeerDialog(const std::wstring& caption)
{
    DWORD self = GetCurrentProcessId();
    HWND window = nullptr;
    // Each search goes on behind the window found last, passing over this process's own dialogs.
    while ((window = FindWindowExW(nullptr, window, DialogClassName(), caption.c_str()))) {
        DWORD process = 0;
        GetWindowThreadProcessId(window, &process);
        if (process != self)
            return reinterpret_cast<Handle>(window);
    }
    return 0;
}

bool SendShowRequest(Handle window, std::string_view request)
{
    HWND hwnd = reinterpret_cast<HWND>(window);
    DWORD process = 0;
    if (!GetWindowThreadProcessId(hwnd, &process))
        return false;
    // Comes before the message, because the peer may bring its window forward while handling it.
    AllowSetForegroundWindow(process);
    COPYDATASTRUCT data {};
    data.dwData = kShowRequestData;
    // The length is in bytes with no terminating zero, so the receiver must go by it.
    data.cbData = static_cast<DWORD>(request.size());
    data.lpData = const_cast<char*>(request.data());
    DWORD_PTR answer = FALSE;
    // The system copies the bytes across for the length of the call, so `request` need not outlive
    // it. A peer that hangs or stays silent for 3000 milliseconds counts as a refusal.
    if (!SendMessageTimeoutW(hwnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
            kAnswerMilliseconds, &answer))
        return false;
    return answer == TRUE;
}

}
