// The message loop is Qt's event loop: posted messages and the quit message
// are events in it.

#include "platform/toolkit.h"
#include "platform/window.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

bool g_loopRunning = false;

class PostedTask : public QEvent {
public:
    static QEvent::Type Kind()
    {
        static const int kind = QEvent::registerEventType();
        return static_cast<QEvent::Type>(kind);
    }
    explicit PostedTask(std::function<void()> task)
        : QEvent(Kind())
        , task(std::move(task))
    {
    }
    std::function<void()> task;
};

class PostedTaskReceiver : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != PostedTask::Kind())
            return QObject::event(event);
        static_cast<PostedTask*>(event)->task();
        return true;
    }
};

PostedTaskReceiver& Receiver()
{
    static PostedTaskReceiver receiver;
    return receiver;
}

}

int toolkit::RunMessageLoop()
{
    g_loopRunning = true;
    int exitCode = QCoreApplication::exec();
    g_loopRunning = false;
    return exitCode;
}

bool toolkit::Post(std::function<void()> task)
{
    if (!QCoreApplication::instance())
        return false;
    QCoreApplication::postEvent(&Receiver(), new PostedTask(std::move(task)));
    return true;
}

void toolkit::EndMessageLoop(int exitCode)
{
    if (g_loopRunning)
        QCoreApplication::exit(exitCode);
}
