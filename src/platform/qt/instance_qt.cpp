#include "platform/instance.h"
#include "platform/qt/instance_qt.h"

#include "platform/greeting.h"
#include "platform/posix/instance_guard.h"
#include "platform/qt/registry.h"
#include "platform/running_copy.h"
#include "platform/show_request.h"
#include "platform/window_table.h"

#include <QEventLoop>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

using namespace qtbackend;
using namespace windowing;

// The conversation between copies. On connecting, the running copy sends its
// greeting (see platform/greeting.h). The later copy may then send one
// request (see platform/show_request.h), which the running copy
// answers with "done" or "none" and a newline before it hangs up. Anything
// else ends the conversation without an answer.
namespace {

constexpr int kMostConversations = 8;
constexpr int kConversationMilliseconds = 3000;
constexpr int kAnswerMilliseconds = 2000;

QByteArray GreetingFrom(const std::string& greetingLine)
{
    std::vector<std::string> captions;
    for (HWND handle : TopLevelWindows()) {
        QWidget* widget = Widget(handle);
        if (widget && !Find(handle)->destroying)
            captions.push_back(Encode(widget->windowTitle()));
    }
    return QByteArray::fromStdString(Greeting(greetingLine, captions));
}

void Converse(QLocalSocket* socket, const std::string& greetingLine)
{
    auto reader = std::make_shared<ShowRequestReader>();
    auto* deadline = new QTimer(socket);
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, socket, [socket] { socket->abort(); });
    QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, reader, deadline] {
        if (!deadline->isActive())
            return; // answered already
        QByteArray bytes = socket->read(kMostRequestBytes + 1);
        ShowRequestReader::State state = reader->Take(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (state == ShowRequestReader::State::Waiting)
            return;
        deadline->stop();
        if (state == ShowRequestReader::State::Refused) {
            socket->abort();
            return;
        }
        socket->write(runningcopy::AnswerShowRequest(reader->Request()) ? "done\n" : "none\n");
        socket->disconnectFromServer();
    });
    deadline->start(kConversationMilliseconds);
    socket->write(GreetingFrom(greetingLine));
}

// What a later copy gets from the running one: its greeting, and the answer
// to `request` when one is sent.
struct Exchange {
    std::vector<std::string> captions;
    std::string answer;
};

Exchange Talk(const std::string& socketPath, const std::string& greetingLine, const std::string& request)
{
    Exchange exchange;
    QLocalSocket socket;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    GreetingReader reader(greetingLine);
    bool greeted = false;
    auto finish = [&] { loop.quit(); };
    QObject::connect(&deadline, &QTimer::timeout, &loop, finish);
    QObject::connect(&socket, &QLocalSocket::disconnected, &loop, finish);
    QObject::connect(&socket, &QLocalSocket::errorOccurred, &loop, finish);
    QObject::connect(&socket, &QLocalSocket::readyRead, &loop, [&] {
        QByteArray bytes = socket.readAll();
        GreetingReader::State state = reader.Take(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
        if (state == GreetingReader::State::Refused)
            return finish();
        if (state == GreetingReader::State::Waiting)
            return;
        if (!greeted) {
            greeted = true;
            exchange.captions = reader.Captions();
            if (request.empty())
                return finish();
            socket.write(request.data(), static_cast<qint64>(request.size()));
        }
        if (state == GreetingReader::State::Answered) {
            exchange.answer = reader.Answer();
            finish();
        }
    });
    socket.connectToServer(QString::fromStdString(socketPath));
    deadline.start(kAnswerMilliseconds);
    if (socket.state() != QLocalSocket::UnconnectedState)
        loop.exec();
    socket.abort();
    return exchange;
}

}

// The socket this process answers on, if any.
static std::string g_servedSocket;

struct RunningCopy::Channel {
    std::string name;
    std::string greetingLine;
    std::string socketPath;
    int lockFile = -1;
    std::unique_ptr<QLocalServer> server;

    // The socket is made by hand where it lives, this user's alone before it
    // listens; the toolkit only takes it over. Its own private sockets are
    // made under a temporary name and moved into place.
    void Serve()
    {
        int descriptor = ListenPrivately(socketPath);
        if (descriptor < 0)
            return;
        server = std::make_unique<QLocalServer>();
        server->setMaxPendingConnections(kMostConversations);
        QLocalServer* listening = server.get();
        QObject::connect(listening, &QLocalServer::newConnection, listening, [listening, greeting = greetingLine] {
            while (QLocalSocket* socket = listening->nextPendingConnection()) {
                int open = static_cast<int>(listening->findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size());
                if (open > kMostConversations || !PeerIsThisUser(static_cast<int>(socket->socketDescriptor()))) {
                    socket->abort();
                    socket->deleteLater();
                    continue;
                }
                Converse(socket, greeting);
            }
        });
        if (!server->listen(descriptor)) {
            bool taken = server->socketDescriptor() == descriptor;
            server.reset();
            if (!taken)
                close(descriptor);
            unlink(socketPath.c_str());
            return;
        }
        g_servedSocket = socketPath;
    }

    void StopServing()
    {
        if (!server)
            return;
        server.reset();
        g_servedSocket.clear();
        // Still ours: no other copy makes one before this one lets go of
        // the lock.
        unlink(socketPath.c_str());
    }
};

RunningCopy::RunningCopy(const std::string& name)
    : m_channel(std::make_unique<Channel>())
{
    m_channel->name = name;
    m_channel->greetingLine = GreetingLine(name);
}

RunningCopy::~RunningCopy()
{
    runningcopy::ForgetChannel(*m_channel);
    m_channel->StopServing();
    if (m_channel->lockFile >= 0)
        close(m_channel->lockFile);
}

bool runningcopy::ClaimLock(RunningCopy::Channel& channel)
{
    std::string directory = PrivateRuntimeDirectory(channel.name);
    if (directory.empty())
        return true;
    MeetingFiles files = MeetingFilesIn(directory, channel.name);
    channel.socketPath = files.socket;
    if (TakeLock(files.lock, channel.lockFile) == LockState::HeldByAnother)
        return false;
    // Held, or no lock can be had at all: then this copy serves nobody.
    if (channel.lockFile >= 0)
        channel.Serve();
    return true;
}

void qtbackend::StopAnsweringNow()
{
    if (!g_servedSocket.empty())
        unlink(g_servedSocket.c_str());
    g_servedSocket.clear();
}

namespace runningcopy {

// Asked anew at every call, since the window may have gone meanwhile.
bool PeerHasWindow(RunningCopy::Channel& channel, const std::string& caption)
{
    Exchange exchange = Talk(channel.socketPath, channel.greetingLine, {});
    return std::find(exchange.captions.begin(), exchange.captions.end(), caption) != exchange.captions.end();
}

bool SendShowRequest(RunningCopy::Channel& channel, const std::string&, const std::string& request)
{
    return Talk(channel.socketPath, channel.greetingLine, request).answer == "done";
}

}
