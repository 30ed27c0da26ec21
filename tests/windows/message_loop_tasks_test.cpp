// The tasks run from the thread's message loop when the thread's queue is
// full, as it can be on Windows (10,000 posted messages): each still runs,
// once, in the order given. Wine's queue has no such limit, so the posts
// here fail as they would there.

#include "platform/win32/event_loop_win32.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <windows.h>

namespace {

// Runs the thread's message loop until `done` holds, for up to `limit`
// milliseconds.
template<typename Done>
bool PumpUntil(Done done, ULONGLONG limit = 5000)
{
    ULONGLONG deadline = GetTickCount64() + limit;
    while (!done() && GetTickCount64() < deadline) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
    }
    return done();
}

bool RealPost(void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam)
{
    return PostMessageW(static_cast<HWND>(window), message, wParam, lParam) != 0;
}

TEST(WindowsMessageLoopTasks, EveryTaskRunsOnceInOrderWhateverThePostsDo)
{
    struct Case {
        const char* name;
        // Whether post number n (from 0) finds room in the queue.
        bool (*room)(int n);
    };
    const Case cases[] = {
        { "room for every post", [](int) { return true; } },
        { "a full queue throughout", [](int) { return false; } },
        { "room now and then", [](int n) { return n % 3 == 2; } },
        { "full for the first posts only", [](int n) { return n >= 4; } },
    };
    for (const Case& c : cases) {
        int posts = 0;
        win32::MessageLoopTasks tasks([&](void* window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) {
            return c.room(posts++) && RealPost(window, message, wParam, lParam);
        });
        std::vector<std::string> ran;
        tasks.Post([&] { ran.push_back("first"); }, std::chrono::milliseconds(0));
        EXPECT_TRUE(tasks.Post([&] {
            ran.push_back("second");
            // One given while another runs comes after those given before.
            tasks.Post([&] { ran.push_back("fifth"); }, std::chrono::milliseconds(0));
        })) << c.name;
        tasks.Post([&] { ran.push_back("third"); }, std::chrono::milliseconds(0));
        tasks.Post([&] { ran.push_back("fourth"); });
        // Nothing runs from inside the calls.
        EXPECT_TRUE(ran.empty()) << c.name;
        EXPECT_TRUE(PumpUntil([&] { return ran.size() >= 5; })) << c.name << ": ran " << ran.size();
        PumpUntil([] { return false; }, 100); // none runs twice
        EXPECT_EQ(ran, (std::vector<std::string> { "first", "second", "third", "fourth", "fifth" })) << c.name;
    }
}

TEST(WindowsMessageLoopTasks, ALaterTaskWaitsItsTimeWhileTheQueueIsFull)
{
    win32::MessageLoopTasks tasks([](void*, unsigned, std::uintptr_t, std::intptr_t) { return false; });
    std::vector<std::string> ran;
    ULONGLONG start = GetTickCount64();
    ULONGLONG ranAt = 0;
    tasks.Post(
        [&] {
            ran.push_back("later");
            ranAt = GetTickCount64();
        },
        std::chrono::milliseconds(100));
    tasks.Post([&] { ran.push_back("now"); }, std::chrono::milliseconds(0));
    ASSERT_TRUE(PumpUntil([&] { return ran.size() == 2; }));
    EXPECT_EQ(ran, (std::vector<std::string> { "now", "later" }));
    EXPECT_GE(ranAt - start, 100u);
}

}
