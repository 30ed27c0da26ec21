#include "platform/win32/event_loop_win32.h"

#include "platform/win32/message_window.h"

#include <utility>

namespace win32 {

namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kClassName[] = L"LinkweirTasks";
// The timer that tries a failed post again. Timers are made by the system
// when they are due, not queued, so they come while the queue is full.
constexpr UINT_PTR kRetryTimer = static_cast<UINT_PTR>(-1);
constexpr UINT kRetryMilliseconds = 10;

LRESULT CALLBACK TaskWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* tasks = reinterpret_cast<MessageLoopTasks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tasks && message == kRunTask) {
        tasks->Woken();
        return 0;
    }
    if (tasks && message == WM_TIMER) {
        KillTimer(window, wParam);
        tasks->TimerFired(static_cast<std::uintptr_t>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

bool PostToWindow(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return PostMessageW(static_cast<HWND>(window), message, static_cast<WPARAM>(wParam), static_cast<LPARAM>(lParam)) != 0;
}

} // namespace

MessageLoopTasks::MessageLoopTasks()
    : MessageLoopTasks(PostToWindow)
{
}

MessageLoopTasks::MessageLoopTasks(Poster poster)
    : m_poster(std::move(poster))
    , m_window(MakeMessageOnlyWindow(kClassName, TaskWindowProc, this))
{
}

MessageLoopTasks::~MessageLoopTasks()
{
    if (m_window)
        DestroyWindow(static_cast<HWND>(m_window));
}

MessageLoopTasks& LoopTasks()
{
    static auto* tasks = new MessageLoopTasks;
    return *tasks;
}

bool MessageLoopTasks::Post(std::function<void()> task, std::chrono::milliseconds delay)
{
    if (!m_window)
        return false;
    if (delay.count() > 0) {
        // A timer's message comes once the queue is empty and the time has
        // passed.
        std::uintptr_t id = m_nextId++;
        if (SetTimer(static_cast<HWND>(m_window), static_cast<UINT_PTR>(id), static_cast<UINT>(delay.count()), nullptr)) {
            m_timed.emplace(id, std::move(task));
            return true;
        }
        // No timer to be had: sooner rather than never.
    }
    m_due.push_back(std::move(task));
    Wake();
    return true;
}

// Posts a wake-up for each due task that has none; a post that fails is
// tried again from the retry timer.
void MessageLoopTasks::Wake()
{
    while (m_due.size() > m_wakes) {
        if (!m_poster(m_window, kRunTask, 0, 0)) {
            if (!m_retrying)
                m_retrying = SetTimer(static_cast<HWND>(m_window), kRetryTimer, kRetryMilliseconds, nullptr) != 0;
            return;
        }
        ++m_wakes;
    }
}

void MessageLoopTasks::Woken()
{
    if (m_wakes > 0)
        --m_wakes;
    RunFirst();
}

void MessageLoopTasks::TimerFired(std::uintptr_t id)
{
    if (id == kRetryTimer) {
        m_retrying = false;
        Wake();
        // Still no room in the queue: the first task runs from here rather
        // than wait on for it.
        if (m_due.size() > m_wakes)
            RunFirst();
        return;
    }
    auto found = m_timed.find(id);
    if (found == m_timed.end())
        return;
    std::function<void()> task = std::move(found->second);
    m_timed.erase(found);
    task();
}

void MessageLoopTasks::RunFirst()
{
    if (!m_due.empty()) {
        std::function<void()> task = std::move(m_due.front());
        m_due.pop_front();
        task();
    }
    // Whatever is due without a wake-up of its own (a post failed, the
    // timer could not be set) is taken up again now the loop turns.
    Wake();
}

}
