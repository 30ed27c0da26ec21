#pragma once

// The clipboard code's event loop on Windows: tasks run from the thread's
// own message loop, through a message-only window of their own, so whatever
// loop is running (the main one, a dialog's, a message box's) runs them.

#include "platform/clipboard_backend.h"

#include <cstdint>
#include <map>

namespace win32 {

class MessageLoopTasks final : public clipboard::EventLoop {
public:
    MessageLoopTasks();
    ~MessageLoopTasks() override;

    // There are no descriptors to watch here: the system's clipboard tells
    // of changes through window messages.
    void Watch(int, std::function<void()>) override { }
    void Unwatch(int) override { }
    void Later(std::chrono::milliseconds delay, std::function<void()> task) override;

    // Runs task `id`, once; called by the window's procedure.
    void Run(std::uintptr_t id);

private:
    void* m_window = nullptr; // HWND
    std::uintptr_t m_nextId = 1;
    std::map<std::uintptr_t, std::function<void()>> m_tasks;
};

}
