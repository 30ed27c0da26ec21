#pragma once

// Watches the Wayland clipboard in the background and reads each new
// selection's text once, before anyone is told of the change. The owner may
// be this very program, which serves a transfer only while the event loop
// runs, so reads never block it; several may be under way when copies come
// fast, each told of when it ends.

#include "platform/wayland/data_control_clipboard.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <string>

class QSocketNotifier;
class QTimer;

namespace wayland {

// What one selection holds, as far as the watcher cares.
struct Selection {
    bool text = false;  // some text type is offered
    bool image = false; // some image type is offered
    // The text as the owner sent it; none when text was offered but could
    // not be had.
    std::optional<std::string> bytes;
};

class DataControlWatch : public QObject {
    Q_OBJECT
public:
    // An owner that sends nothing for this long is taken not to answer.
    static constexpr std::chrono::milliseconds kTransferTimeout { 5000 };

    // Null, with the reason in `why`, when the session offers no data-control
    // clipboard. The selection current at start is read before this returns.
    static std::unique_ptr<DataControlWatch> Start(std::string& why);
    ~DataControlWatch() override;

    // The selection last told of (the one at start before any change).
    const Selection& Current() const { return m_current; }
    // Called once for each new selection when its text has been read. A read
    // that fails is told of only while its selection is still the current
    // one: an owner that went away or was replaced is no copy to complain of.
    void OnChange(std::function<void()> callback) { m_changed = std::move(callback); }
    const char* ProtocolName() const { return m_clipboard->ProtocolName(); }

private:
    struct Transfer;

    explicit DataControlWatch(std::unique_ptr<DataControlClipboard> clipboard);

    void Dispatch();
    void SelectionChanged();
    void ReadAvailable(Transfer& transfer);
    void Finish(Transfer& transfer, bool complete);
    void Deliver(Selection selection);
    void CloseTransfer(Transfer& transfer);

    std::unique_ptr<DataControlClipboard> m_clipboard;
    QSocketNotifier* m_connection = nullptr;
    Selection m_current;
    std::function<void()> m_changed;
    std::list<Transfer> m_transfers;
};

}
