/*
 * Polls a condition against a steady-clock deadline, running Qt events between checks on the
 * application's thread and sleeping on others; also probes whether an X server answers.
 */
#include "support/display.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <thread>

bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        if (condition())
            return true;
        // Tested after the condition, so even a zero timeout checks the condition once.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        QCoreApplication* application = QCoreApplication::instance();
        if (application && QThread::currentThread() == application->thread()) {
            QElapsedTimer slice;
            slice.start();
            do {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                // processEvents leaves deleteLater objects alone, so their deletion is delivered
                // here.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            } while (slice.elapsed() < 20);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

bool XServerAvailable()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        return false;
    if (QCoreApplication::instance() && QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    xcb_connection_t* connection = xcb_connect(display, nullptr);
    // xcb_connect returns an object even on failure, so the error is asked for separately and the
    // object is disconnected either way.
    bool answers = xcb_connection_has_error(connection) == 0;
    xcb_disconnect(connection);
    return answers;
}
