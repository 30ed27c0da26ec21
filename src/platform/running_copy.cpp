/*
 * Lets this process find, focus and show windows of another copy of the program as though they had
 * handles here. A failed Claim puts its channel on a shared list; lookups ask the copy behind such
 * a channel and register a proxy handle for a caption it has. Focus is only noted on the proxy,
 * and the next show sends it along with the command. The answering side looks the caption up among
 * its own windows, and ForgetChannel drops a channel with its proxies.
 */
#include "platform/running_copy.h"

#include "platform/toolkit.h"
#include "platform/window.h"
#include "platform/window_table.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace windowing;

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

bool LeadsToOthers(RunningCopy::Channel& channel)
{
    auto& others = ChannelsToOthers();
    return std::find(others.begin(), others.end(), &channel) != others.end();
}

// A proxy handle for the running copy's window; asked anew at every call,
// since the window may have gone meanwhile.
HWND FindThrough(RunningCopy::Channel& channel, const std::string& caption)
{
    // The local tests come first: PeerHasWindow may be asked only of a channel that failed to
    // claim the lock, and for a caption a request can carry.
    if (!LeadsToOthers(channel) || !CanAskFor(caption) || !runningcopy::PeerHasWindow(channel, caption))
        return 0;
    // A repeated lookup gets the same handle, so a focus noted through one still counts for a show
    // through the other.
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

HWND LocalTopLevelWindow(const std::string& caption)
{
    if (caption.empty())
        return 0;
    for (HWND handle : TopLevelWindows()) {
        // A window already being destroyed is passed over even when its caption matches.
        if (!Find(handle)->destroying && toolkit::Text(handle) == caption)
            return handle;
    }
    return 0;
}

}

namespace runningcopy {

void ForgetChannel(RunningCopy::Channel& channel)
{
    auto& others = ChannelsToOthers();
    others.erase(std::remove(others.begin(), others.end(), &channel), others.end());
    for (auto it = Proxies().begin(); it != Proxies().end();) {
        if (it->second.channel == &channel) {
            Unregister(it->first);
            it = Proxies().erase(it);
        } else {
            ++it;
        }
    }
}

// True means that the window was found; ShowWindow's own result is not used, since it tells of the
// earlier visibility.
bool AnswerShowRequest(const ShowRequest& request)
{
    HWND window = LocalTopLevelWindow(request.caption);
    if (!window)
        return false;
    if (request.focus)
        ::SetFocus(window);
    ::ShowWindow(window, request.showCommand);
    return true;
}

}

BOOL RunningCopy::Claim()
{
    // The lock is asked for once; later calls repeat the stored answer, so the channel joins the
    // list no more than once.
    if (m_claimed == Claimed::NotYet) {
        m_claimed = runningcopy::ClaimLock(*m_channel) ? Claimed::ByThisCopy : Claimed::ByAnother;
        // FindRunningCopyWindow asks through it from now on.
        if (m_claimed == Claimed::ByAnother)
            ChannelsToOthers().push_back(m_channel.get());
    }
    return m_claimed == Claimed::ByThisCopy ? TRUE : FALSE;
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
    // Cleared before sending, so a request that fails uses up the noted focus too.
    proxy.focusWanted = false;
    return runningcopy::SendShowRequest(*proxy.channel, proxy.caption, request) ? TRUE : FALSE;
}

}
