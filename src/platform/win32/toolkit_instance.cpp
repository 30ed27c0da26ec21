// The running copy on Win32: a named mutex in the session's namespace says
// whether one runs, and its main window is found by class and caption and
// asked by WM_COPYDATA to show itself.

#include "platform/instance.h"

#include "platform/running_copy.h"
#include "platform/show_request.h"
#include "platform/win32/native_instance.h"
#include "platform/win32/toolkit_widgets.h"

struct RunningCopy::Channel {
    std::string name;
    win32::Handle lock = 0;
};

namespace runningcopy {

// A caption is looked for as the dialog shows it, and the lock is named
// after the title it shows, decoded alike.
bool PeerHasWindow(RunningCopy::Channel&, const std::string& caption)
{
    return win32::FindPeerDialog(win32::Utf16ForDisplay(caption)) != 0;
}

bool SendShowRequest(RunningCopy::Channel&, const std::string& caption, const std::string& request)
{
    win32::Handle window = win32::FindPeerDialog(win32::Utf16ForDisplay(caption));
    return window && win32::SendShowRequest(window, request);
}

}

bool win32::AnswerShowRequest(std::string_view bytes)
{
    ShowRequestReader reader;
    return reader.Take(bytes) == ShowRequestReader::State::Ready && runningcopy::AnswerShowRequest(reader.Request());
}

RunningCopy::RunningCopy(const std::string& name)
    : m_channel(std::make_unique<Channel>())
{
    m_channel->name = name;
}

RunningCopy::~RunningCopy()
{
    runningcopy::ForgetChannel(*m_channel);
    win32::ReleaseLock(m_channel->lock);
}

bool runningcopy::ClaimLock(RunningCopy::Channel& channel)
{
    return win32::TakeSessionLock(win32::Utf16ForDisplay(channel.name), channel.lock) != win32::LockState::HeldByAnother;
}
