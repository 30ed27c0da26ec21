#include "platform/wayland/data_control_watch.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace wayland {

struct DataControlWatch::Transfer {
    uint64_t number = 0; // the selection it reads
    Selection selection;
    int fd = -1;
    std::string received;
    QSocketNotifier* readable = nullptr;
    QTimer* silence = nullptr;
};

std::unique_ptr<DataControlWatch> DataControlWatch::Start(std::string& why)
{
    std::unique_ptr<DataControlClipboard> clipboard = DataControlClipboard::Connect(why);
    if (!clipboard)
        return nullptr;
    std::unique_ptr<DataControlWatch> watch(new DataControlWatch(std::move(clipboard)));

    // At start no window of this program can own the clipboard, so the
    // first text is read while waiting: it is there when the caller looks.
    watch->SelectionChanged();
    while (!watch->m_transfers.empty()) {
        Transfer& transfer = watch->m_transfers.front();
        pollfd wanted = { transfer.fd, POLLIN, 0 };
        int ready = poll(&wanted, 1, static_cast<int>(kTransferTimeout.count()));
        if (ready > 0)
            watch->ReadAvailable(transfer);
        else if (ready == 0 || errno != EINTR)
            watch->Finish(transfer, false);
    }
    // Deliveries are queued; this one sets what is current at start.
    QCoreApplication::sendPostedEvents(watch.get(), QEvent::MetaCall);
    return watch;
}

DataControlWatch::DataControlWatch(std::unique_ptr<DataControlClipboard> clipboard)
    : m_clipboard(std::move(clipboard))
{
    m_clipboard->OnSelectionChanged([this] { SelectionChanged(); });
    m_connection = new QSocketNotifier(m_clipboard->Fd(), QSocketNotifier::Read, this);
    connect(m_connection, &QSocketNotifier::activated, this, &DataControlWatch::Dispatch);
}

DataControlWatch::~DataControlWatch()
{
    for (Transfer& transfer : m_transfers)
        CloseTransfer(transfer);
}

void DataControlWatch::Dispatch()
{
    if (!m_clipboard->Dispatch()) {
        // The compositor went away or took the clipboard device back; there
        // is nothing more to hear.
        m_connection->setEnabled(false);
    }
}

void DataControlWatch::SelectionChanged()
{
    const std::vector<std::string>& types = m_clipboard->OfferedTypes();
    Selection selection;
    std::optional<std::string> textType = DataControlClipboard::TextType(types);
    selection.text = textType.has_value();
    for (const std::string& type : types)
        selection.image = selection.image || type.rfind("image/", 0) == 0;
    int fd = textType ? m_clipboard->Receive(*textType) : -1;
    if (fd < 0) {
        Deliver(std::move(selection));
        return;
    }

    Transfer& transfer = m_transfers.emplace_back();
    transfer.number = m_clipboard->SelectionNumber();
    transfer.selection = std::move(selection);
    transfer.fd = fd;
    transfer.readable = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    transfer.silence = new QTimer(this);
    transfer.silence->setSingleShot(true);
    transfer.silence->setInterval(kTransferTimeout);
    Transfer* self = &transfer;
    connect(transfer.readable, &QSocketNotifier::activated, this, [this, self] { ReadAvailable(*self); });
    connect(transfer.silence, &QTimer::timeout, this, [this, self] { Finish(*self, false); });
    transfer.silence->start();
}

void DataControlWatch::ReadAvailable(Transfer& transfer)
{
    char buffer[65536];
    while (true) {
        ssize_t got = read(transfer.fd, buffer, sizeof buffer);
        if (got > 0) {
            transfer.received.append(buffer, static_cast<size_t>(got));
            transfer.silence->start();
            continue;
        }
        if (got == 0)
            return Finish(transfer, true);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN)
            return;
        return Finish(transfer, false);
    }
}

void DataControlWatch::Finish(Transfer& transfer, bool complete)
{
    uint64_t number = transfer.number;
    Selection selection = std::move(transfer.selection);
    // An owner that closes the pipe without a byte has refused, as an owner
    // that never writes has.
    if (complete && !transfer.received.empty())
        selection.bytes = std::move(transfer.received);
    else
        selection.bytes.reset();
    CloseTransfer(transfer);
    m_transfers.remove_if([&transfer](const Transfer& t) { return &t == &transfer; });

    if (!selection.bytes) {
        // Refused or silent: worth a word only if that owner still holds the
        // clipboard, which the compositor tells once it has caught up.
        if (!m_clipboard->Roundtrip() || m_clipboard->SelectionNumber() != number)
            return;
    }
    Deliver(std::move(selection));
}

void DataControlWatch::Deliver(Selection selection)
{
    // Not from inside the compositor's event handling: the one told may show
    // a box and run a nested event loop.
    QMetaObject::invokeMethod(this, [this, selection = std::move(selection)] {
        m_current = selection;
        if (m_changed)
            m_changed();
    }, Qt::QueuedConnection);
}

void DataControlWatch::CloseTransfer(Transfer& transfer)
{
    if (transfer.fd < 0)
        return;
    transfer.readable->setEnabled(false);
    transfer.readable->deleteLater();
    transfer.silence->stop();
    transfer.silence->deleteLater();
    close(transfer.fd);
    transfer.fd = -1;
}

}
