// The clipboard's ties to Qt: the choice of backend, and Qt's own clipboard
// as the backend where no native one applies (the offscreen platform of the
// tests, for one).

#include "platform/clipboard_backend.h"
#include "platform/clipboard_pair.h"
#include "platform/complaints.h"
#include "platform/wayland/wayland_clipboard.h"
#include "platform/x11/x11_clipboard.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdlib>
#include <map>
#include <string>

namespace clipboard {
namespace {

// What Qt's clipboard holds now. Text is taken as UTF-8 bytes when offered
// so, else as Qt's decoding of it.
Contents ReadQtClipboard()
{
    Contents contents;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
    if (!data)
        return contents;
    contents.offersImage = data->hasImage();
    contents.offersText = data->hasText();
    if (contents.offersText) {
        QByteArray bytes = data->hasFormat(QStringLiteral("text/plain;charset=utf-8"))
            ? data->data(QStringLiteral("text/plain;charset=utf-8"))
            : data->text().toUtf8();
        contents.text = std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }
    return contents;
}

// Every change Qt reports is one ownership; Qt's clipboard keeps the data
// in the process, so a fetch cannot fail.
class QtClipboardBackend final : public Backend {
public:
    explicit QtClipboardBackend(EventLoop& loop)
        : m_loop(loop)
    {
    }

    Ownership Start(Listener& listener) override
    {
        m_listener = &listener;
        QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, QGuiApplication::clipboard(),
            [this](QClipboard::Mode mode) {
                if (mode == QClipboard::Clipboard)
                    m_listener->Changed({ ++m_current, std::chrono::milliseconds(m_clock.elapsed()), kThisProgram });
            });
        m_clock.start();
        return m_current;
    }

    void Fetch(Ownership ownership) override
    {
        Contents contents = ReadQtClipboard();
        contents.ownership = ownership;
        m_loop.Later(std::chrono::milliseconds(0),
            [this, contents = std::move(contents)]() mutable { m_listener->Fetched(std::move(contents)); });
    }

    Contents FetchNow() override
    {
        Contents contents = ReadQtClipboard();
        contents.ownership = m_current;
        return contents;
    }

private:
    // Qt's clipboard hears only of this program's own copies where there
    // is no native backend.
    static constexpr std::uint64_t kThisProgram = 1;

    EventLoop& m_loop;
    Listener* m_listener = nullptr;
    Ownership m_current = 1;
    QElapsedTimer m_clock;
};

// Where no copy can be heard of: the window works, the list stays as the
// user makes it.
class DeafBackend final : public Backend {
public:
    Ownership Start(Listener&) override { return kNoOwner; }
    void Fetch(Ownership) override { }
    Contents FetchNow() override { return {}; }
};

xcb_connection_t* ToolkitXcbConnection()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

}

std::unique_ptr<Backend> MakeBackend(EventLoop& loop)
{
    // On a Wayland desktop the compositor tells of every copy through the
    // data-control protocol, wherever the window is; Qt's own clipboard
    // there hears only of copies made while the window has the focus, and
    // of the same one again at every focus change. Without the protocol,
    // XWayland's bridge to X11 still hears of them all. With both, both are
    // watched: some compositors do not pass X11 programs' copies on to
    // Wayland while a Wayland window has the focus.
    QString platform = QGuiApplication::platformName();
    bool onX11 = platform == QLatin1String("xcb");
    bool onWayland = platform.startsWith(QLatin1String("wayland"));
    if (!onX11 && !onWayland)
        return std::make_unique<QtClipboardBackend>(loop);
    std::string whyNotWayland;
    std::unique_ptr<Backend> wayland = MakeWaylandBackend(loop, whyNotWayland);
    std::unique_ptr<Backend> x11 = MakeX11Backend(loop, ToolkitXcbConnection(), ReadQtClipboard);
    if (wayland && x11)
        return MakePairedBackend(loop, std::move(x11), std::move(wayland));
    if (wayland)
        return wayland;
    if (x11)
        return x11;
    if (onX11)
        return std::make_unique<QtClipboardBackend>(loop);
    const char* display = std::getenv("DISPLAY");
    Complain("background capture is not available on this desktop: %s, and %s", whyNotWayland.c_str(),
        display && *display ? "the X server named by DISPLAY cannot be reached" : "there is no X server to watch instead (DISPLAY is not set)");
    return std::make_unique<DeafBackend>();
}

}
