/*
 * Waits for conditions by polling, and tells whether an X server can be used. Both kinds of wait
 * share one loop, which hands Qt its events between looks. One takes running out of time as
 * failure and reports it on the standard error; the other takes it as success. The X check stands
 * apart from them.
 */
#include "support/display.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

// Checks until `condition` holds or `timeout` has passed.
bool Poll(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        // Looked at before the deadline, so a zero timeout still gets one look and a condition met
        // during the last pause counts.
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication* application = QCoreApplication::instance();
        // Events can be handled only for the calling thread, so a thread other than the
        // application's just sleeps.
        if (application && QThread::currentThread() == application->thread()) {
            QElapsedTimer slice;
            slice.start();
            do {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                // processEvents leaves deleteLater deletions pending, so they are delivered here;
                // otherwise a condition waiting for such an object to go might never hold.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } while (slice.elapsed() < 20);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

}

bool WaitUntil(const std::string& what, const std::function<bool()>& condition, std::chrono::milliseconds timeout,
    std::source_location where)
{
    if (Poll(condition, timeout))
        return true;
    if (timeout.count() == 0)
        return false; // one look, not a wait
    std::string file = where.file_name();
    // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    file = file.substr(file.find_last_of('/') + 1);
    std::fprintf(stderr, "gave up after %.1f s waiting for %s (%s:%u)\n", timeout.count() / 1000.0,
        what.empty() ? "the condition" : what.c_str(), file.c_str(), static_cast<unsigned>(where.line()));
    std::fflush(stderr);
    return false;
}

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout, std::source_location where)
{
    return WaitUntil(std::string(), condition, timeout, where);
}

bool StaysFalseFor(const std::function<bool()>& condition, std::chrono::milliseconds period)
{
    return !Poll(condition, period);
}

bool XServerAvailable()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    if (QCoreApplication::instance() && QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    bool answers = xcb_connection_has_error(connection) == 0;
    // xcb_connect returns an object even when it fails, and that must be released too.
    xcb_disconnect(connection);
    return answers;
}
