/*
 * Runs closures on the thread that owns a message-only window. Later keeps each task in a map
 * under a fresh id and hands the system only that id, by posted message or timer; the window
 * procedure passes it back to Run, which takes the task out and calls it.
 */
#include "platform/win32/event_loop_win32.h"

#include "platform/win32/message_window.h"

#include <utility>

namespace win32 {

namespace {

constexpr UINT kRunTask = WM_APP + 1;
constexpr wchar_t kClassName[] = L"LinkweirTasks";

LRESULT CALLBACK TaskWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* tasks = reinterpret_cast<MessageLoopTasks*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (tasks && message == kRunTask) {
        tasks->Run(static_cast<std::uintptr_t>(wParam));
        return 0;
    }
    if (tasks && message == WM_TIMER) {
        // A window timer repeats until it is killed, so it goes before the task, which may itself
        // run a message loop.
        KillTimer(window, wParam);
        tasks->Run(static_cast<std::uintptr_t>(wParam));
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace

MessageLoopTasks::MessageLoopTasks()
    : m_window(MakeMessageOnlyWindow(kClassName, TaskWindowProc, this))
{
}

MessageLoopTasks::~MessageLoopTasks()
{
    if (m_window)
        DestroyWindow(static_cast<HWND>(m_window));
}

void MessageLoopTasks::Later(std::chrono::milliseconds delay, std::function<void()> task)
{
    if (!m_window)
        return;
    std::uintptr_t id = m_nextId++;
    m_tasks.emplace(id, std::move(task));
    HWND window = static_cast<HWND>(m_window);
    // A posted message keeps its place behind what is waiting already; a
    // timer's comes once the queue is empty and the time has passed.
    bool queued = delay.count() <= 0
        ? PostMessageW(window, kRunTask, static_cast<WPARAM>(id), 0) != 0
        : SetTimer(window, static_cast<UINT_PTR>(id), static_cast<UINT>(delay.count()), nullptr) != 0;
    // No message will bring this id back, so its entry would stay in the map for good.
    if (!queued)
        m_tasks.erase(id);
}

void MessageLoopTasks::Run(std::uintptr_t id)
{
    auto found = m_tasks.find(id);
    if (found == m_tasks.end())
        return;
    // Moved out first, so that the task may call Later and its entry is gone before it runs.
    std::function<void()> task = std::move(found->second);
    m_tasks.erase(found);
    task();
}

}
