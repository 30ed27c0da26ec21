/*
 * Stands in for the user and for other programs by installing process-wide hooks, changing Qt's
 * clipboard and running the event loop by hand. The recorder and the beep counter register
 * callbacks that point at themselves and clear them when destroyed, so each must outlive the code
 * it observes. Clipboard changes return only after several event passes, so a test can look at the
 * result at once. The main window is tracked by its handle, which can still be asked about after
 * the dialog object has gone.
 */
#include "support/fixtures.h"
#include "support/wait.h"

#include "platform/clipboard.h"
#include "platform/qt/registry.h"
#include "window/main_dlg.h"
#include "window/resource_ids.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QImage>
#include <QMessageBox>
#include <QMimeData>
#include <QTest>
#include <QTimer>

MessageBoxRecorder::MessageBoxRecorder()
{
    SetMessageBoxAnswerer([this](const MessageBoxRequest& request) {
        m_boxes.push_back(request);
        if (!m_answers.empty()) {
            int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        // The mask drops the icon and default-button bits: MB_YESNO | MB_DEFBUTTON2 is 0x104,
        // masked to 4, and still gets IDYES.
        return (request.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    });
}

MessageBoxRecorder::~MessageBoxRecorder() { SetMessageBoxAnswerer(nullptr); }

std::vector<std::string> MessageBoxRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& box : m_boxes)
        texts.push_back(box.text.str());
    return texts;
}

RealBoxAnswerer::RealBoxAnswerer(std::function<void(QMessageBox&)> answer)
    : m_poll(std::make_unique<QTimer>())
{
    m_poll->setInterval(10);
    // A modal box runs its own event loop, which fires this timer while the caller is blocked, so
    // the answerer has to exist before the box opens.
    QObject::connect(m_poll.get(), &QTimer::timeout, [this, answer = std::move(answer)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        // Stopped before answering: the answer may run events itself, and another tick would
        // answer the same box again.
        m_poll->stop();
        answer(*box);
        if (box->isVisible())
            box->done(0);
    });
    m_poll->start();
}

RealBoxAnswerer::~RealBoxAnswerer() = default;

BeepCounter::BeepCounter()
{
    SetBeepListener([this](UINT) { ++m_count; });
}

BeepCounter::~BeepCounter() { SetBeepListener(nullptr); }

// A change reaches the viewers from the event loop, a few queued steps
// after the clipboard changed.
static void LetTheChangeArrive()
{
    for (int step = 0; step < 4; ++step)
        QCoreApplication::processEvents();
}

void SetClipboardText(const std::string& bytes)
{
    auto* data = new QMimeData;
    // The explicit length keeps NUL bytes, and bytes that are not valid UTF-8 go in unchanged.
    data->setData(QStringLiteral("text/plain;charset=utf-8"), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    data->setData(QStringLiteral("text/plain"), QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    QGuiApplication::clipboard()->setMimeData(data, QClipboard::Clipboard);
    LetTheChangeArrive();
}

void SetClipboardImage()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image, QClipboard::Clipboard);
    LetTheChangeArrive();
}

void ClearClipboard()
{
    QGuiApplication::clipboard()->clear(QClipboard::Clipboard);
    LetTheChangeArrive();
}

void EmptyViewerChain() { ChangeClipboardChain(GetClipboardViewer(), 0); }

void ResetClipboard()
{
    // Cleared while the old viewers are still in the chain, so this change is delivered before a
    // test adds its own windows.
    ClearClipboard();
    EmptyViewerChain();
}

void ProcessEvents(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // processEvents alone can leave deleteLater objects waiting, so their deletion is sent
        // explicitly. With 0 milliseconds the loop still makes one pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (timer.elapsed() < milliseconds);
}

QWidget* WidgetOf(HWND handle)
{
    return qtbackend::Widget(handle);
}

bool ActivateWindow(HWND handle)
{
    QWidget* frame = WidgetOf(handle);
    if (!frame)
        return false;
    frame->activateWindow();
    // Under a real window manager on a loaded machine this takes a while.
    return QTest::qWaitForWindowActive(frame, static_cast<int>(kWaitDeadline.count()));
}

CaptionedWindow::CaptionedWindow(LPCSTR caption)
{
    if (Create(IDD_ABOUTBOX))
        SetWindowText(caption);
}

MainWindow::MainWindow()
    : m_dialog(new CMainDlg(nullptr))
    , m_handle(m_dialog->m_hWnd)
{
}

MainWindow::~MainWindow()
{
    // The window deletes its own object when it is destroyed.
    if (IsWindow(m_handle))
        DestroyWindow(m_handle);
    ProcessEvents();
}

std::vector<std::string> ListEntries(CMainDlg& dialog)
{
    std::vector<std::string> entries;
    for (int i = 0; i < dialog.m_listUrls.GetCount(); ++i) {
        CString text;
        dialog.m_listUrls.GetText(i, text);
        entries.push_back(text.str());
    }
    return entries;
}
