/*
 * Puts the clipboard backends on the toolkit's event loop and picks the backend to watch. An
 * active interceptor is asked first, and its generation number tells whether its clipboard has
 * changed since the last call.
 */
#include "platform/clipboard_source.h"

#include "platform/interceptor.h"
#include "platform/toolkit.h"

namespace clipboard {

namespace {

// The backends' loop, made of the toolkit's one posting seam.
class ToolkitLoop final : public EventLoop {
public:
    void Watch(int fd, std::function<void()> readable) override { toolkit::Watch(fd, std::move(readable)); }
    void Unwatch(int fd) override { toolkit::Unwatch(fd); }
    void Later(std::chrono::milliseconds delay, std::function<void()> task) override { toolkit::Post(std::move(task), delay); }
};

}

EventLoop& ToolkitEventLoop()
{
    static auto* loop = new ToolkitLoop; // as long as the clipboard code
    return *loop;
}

std::unique_ptr<Backend> MakeWatchedBackend(EventLoop& loop)
{
    std::unique_ptr<Backend> backend;
    if (Interceptor* interceptor = ActiveInterceptor())
        backend = interceptor->MakeClipboardBackend(loop);
    // Without an interceptor, or when it gives no backend, MakeBackend decides.
    return backend ? std::move(backend) : MakeBackend(loop);
}

bool StandInClipboardChanged()
{
    // Kept between calls, so several changes count as one: from 0 to 3 gives true once, then false
    // until the number moves again.
    static unsigned generation = 0;
    Interceptor* interceptor = ActiveInterceptor();
    if (!interceptor || interceptor->ClipboardGeneration() == generation)
        return false;
    generation = interceptor->ClipboardGeneration();
    return true;
}

}
