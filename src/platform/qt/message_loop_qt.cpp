// The message loop is Qt's event loop: posted messages, the quit message and
// the descriptors watched are events in it.

#include "platform/toolkit.h"
#include "platform/window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QSocketNotifier>
#include <QTimer>

#include <map>
#include <memory>

namespace {

// True only while RunMessageLoop is inside exec; a dialog's own loop does not set it.
bool g_loopRunning = false;

class PostedTask : public QEvent {
public:
    static QEvent::Type Kind()
    {
        // Registered once, as each call returns a new number and event() must recognize the one
        // the tasks carry.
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
        // The type check above makes this cast valid. Qt deletes the event, and the task with it,
        // after delivery.
        static_cast<PostedTask*>(event)->task();
        return true;
    }
};

PostedTaskReceiver& Receiver()
{
    // Made on first use, so it belongs to the thread of the first Post that gets this far, and
    // tasks run there.
    static PostedTaskReceiver receiver;
    return receiver;
}

std::map<int, std::unique_ptr<QSocketNotifier>>& Notifiers()
{
    static auto* notifiers = new std::map<int, std::unique_ptr<QSocketNotifier>>; // as long as what watches
    return *notifiers;
}

}

int toolkit::RunMessageLoop()
{
    g_loopRunning = true;
    int exitCode = QCoreApplication::exec();
    g_loopRunning = false;
    return exitCode;
}

bool toolkit::Post(std::function<void()> task, std::chrono::milliseconds delay)
{
    // With no application object the task is dropped, and false tells the caller so.
    if (!QCoreApplication::instance())
        return false;
    // A delay of zero or less skips the timer, so such tasks run in the order they were posted.
    if (delay.count() > 0)
        QTimer::singleShot(delay, &Receiver(), std::move(task));
    else
        QCoreApplication::postEvent(&Receiver(), new PostedTask(std::move(task)));
    return true;
}

void toolkit::Watch(int fd, std::function<void()> readable)
{
    auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, notifier.get(), std::move(readable));
    // Watching a descriptor again replaces its notifier and destroys the earlier one.
    Notifiers()[fd] = std::move(notifier);
}

void toolkit::Unwatch(int fd)
{
    auto found = Notifiers().find(fd);
    if (found == Notifiers().end())
        return;
    // It may be the notifier whose call is under way.
    found->second->setEnabled(false);
    // Released first so that erase does not delete it at once; deleteLater waits until control is
    // back in the event loop.
    found->second.release()->deleteLater();
    Notifiers().erase(found);
}

void toolkit::EndMessageLoop(int exitCode)
{
    // Outside RunMessageLoop this does nothing; inside, `exitCode` becomes what RunMessageLoop
    // returns.
    if (g_loopRunning)
        QCoreApplication::exit(exitCode);
}
