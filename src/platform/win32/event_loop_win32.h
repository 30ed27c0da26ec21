#pragma once

// Tasks run from the thread's own message loop, through a message-only
// window of their own, so whatever loop is running (the main one, a
// dialog's, a message box's) runs them. The thread has one (LoopTasks),
// behind the toolkit's Post: the layer's own tasks and the clipboard's
// alike.

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>

namespace win32 {

class MessageLoopTasks final {
public:
    // How a wake-up message is posted to the tasks' window (HWND, message,
    // wParam, lParam): PostMessageW, which fails while the thread's queue
    // is full.
    using Poster = std::function<bool(void*, unsigned, std::uintptr_t, std::intptr_t)>;

    MessageLoopTasks();
    explicit MessageLoopTasks(Poster poster);
    ~MessageLoopTasks();
    MessageLoopTasks(const MessageLoopTasks&) = delete;
    MessageLoopTasks& operator=(const MessageLoopTasks&) = delete;

    // Runs `task` from the loop after what waits there already, or once
    // `delay` has passed; false only when there is no window to run it
    // from.
    bool Post(std::function<void()> task, std::chrono::milliseconds delay = {});

    // From the window's procedure.
    void Woken();
    void TimerFired(std::uintptr_t id);

private:
    void Wake();
    void RunFirst();

    Poster m_poster;
    void* m_window = nullptr; // HWND
    std::uintptr_t m_nextId = 1;
    std::map<std::uintptr_t, std::function<void()>> m_timed;
    // Due now, in the order they were given. Each has a wake-up message of
    // its own in the queue, but those beyond `m_wakes` whose post failed:
    // a timer tries again, so no task is lost and none overtakes another.
    std::deque<std::function<void()>> m_due;
    size_t m_wakes = 0;
    bool m_retrying = false;
};

// The GUI thread's tasks: made with the first, and kept as long as the
// code that posts them.
MessageLoopTasks& LoopTasks();

}
