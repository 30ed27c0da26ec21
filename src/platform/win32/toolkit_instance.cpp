// The running copy on Win32: a named mutex in the session's namespace says
// whether one runs, and its main window is found by class and caption and
// asked by WM_COPYDATA to show itself.

#include "platform/instance.h"

#include "platform/show_request.h"
#include "platform/toolkit.h"
#include "platform/win32/native_instance.h"
#include "platform/win32/toolkit_widgets.h"
#include "platform/window.h"
#include "platform/window_table.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace windowing;

struct RunningCopy::Channel {
    std::string name;
    native::Handle lock = 0;
    bool claimed = false;
    bool anotherRuns = false;
};

namespace {

struct Proxy {
    RunningCopy::Channel* channel;
    std::string caption;
    bool focusWanted = false;
};

std::map<HWND, Proxy>& Proxies()
{
    static std::map<HWND, Proxy> proxies;
    return proxies;
}

std::vector<RunningCopy::Channel*>& ChannelsToOthers()
{
    static std::vector<RunningCopy::Channel*> channels;
    return channels;
}

HWND LocalTopLevelWindow(const std::string& caption)
{
    for (HWND handle : TopLevelWindows()) {
        if (!Find(handle)->destroying && win32backend::WidgetOf(handle) && toolkit::Text(handle) == caption)
            return handle;
    }
    return 0;
}

// A proxy handle for the running copy's window; asked anew at every call,
// since the window may have gone meanwhile.
HWND FindThrough(RunningCopy::Channel& channel, const std::string& caption)
{
    if (!channel.anotherRuns || !CanAskFor(caption) || !native::FindPeerDialog(native::Widen(caption)))
        return 0;
    for (auto& [handle, proxy] : Proxies()) {
        if (proxy.channel == &channel && proxy.caption == caption)
            return handle;
    }
    WindowRecord record;
    record.kind = WindowKind::Remote;
    HWND handle = Register(record);
    if (handle)
        Proxies().emplace(handle, Proxy { &channel, caption });
    return handle;
}

}

bool win32backend::AnswerShowRequest(std::string_view bytes)
{
    ShowRequestReader reader;
    if (reader.Take(bytes) != ShowRequestReader::State::Ready)
        return false;
    const ShowRequest& request = reader.Request();
    HWND window = LocalTopLevelWindow(request.caption);
    if (!window)
        return false;
    if (request.focus)
        ::SetFocus(window);
    ::ShowWindow(window, request.showCommand);
    return true;
}

RunningCopy::RunningCopy(const std::string& name)
    : m_channel(std::make_unique<Channel>())
{
    m_channel->name = name;
}

RunningCopy::~RunningCopy()
{
    auto& others = ChannelsToOthers();
    others.erase(std::remove(others.begin(), others.end(), m_channel.get()), others.end());
    for (auto it = Proxies().begin(); it != Proxies().end();) {
        if (it->second.channel == m_channel.get()) {
            Unregister(it->first);
            it = Proxies().erase(it);
        } else {
            ++it;
        }
    }
    native::ReleaseLock(m_channel->lock);
}

BOOL RunningCopy::Claim()
{
    Channel& channel = *m_channel;
    if (channel.claimed)
        return TRUE;
    if (channel.anotherRuns)
        return FALSE;
    switch (native::TakeSessionLock(native::Widen(channel.name), channel.lock)) {
    case native::LockState::HeldByAnother:
        channel.anotherRuns = true;
        ChannelsToOthers().push_back(&channel);
        return FALSE;
    case native::LockState::Ours:
    case native::LockState::Unavailable:
        // Without a lock this copy runs unguarded: it cannot tell whether
        // another one does.
        channel.claimed = true;
        return TRUE;
    }
    return TRUE;
}

HWND RunningCopy::FindWindow(LPCSTR caption) { return caption ? FindThrough(*m_channel, caption) : 0; }

namespace toolkit {

HWND FindRunningCopyWindow(LPCSTR caption)
{
    if (!caption)
        return 0;
    for (RunningCopy::Channel* channel : ChannelsToOthers()) {
        if (HWND handle = FindThrough(*channel, caption))
            return handle;
    }
    return 0;
}

bool IsRunningCopyWindow(HWND handle) { return Proxies().count(handle) != 0; }

void FocusRunningCopyWindow(HWND handle)
{
    if (auto it = Proxies().find(handle); it != Proxies().end())
        it->second.focusWanted = true;
}

BOOL ShowRunningCopyWindow(HWND handle, int showCommand)
{
    auto it = Proxies().find(handle);
    if (it == Proxies().end() || showCommand < 0 || showCommand > kMostShowCommand)
        return FALSE;
    Proxy& proxy = it->second;
    std::string request = FormatShowRequest({ showCommand, proxy.focusWanted, proxy.caption });
    proxy.focusWanted = false;
    native::Handle window = native::FindPeerDialog(native::Widen(proxy.caption));
    return window && native::SendShowRequest(window, request) ? TRUE : FALSE;
}

}
