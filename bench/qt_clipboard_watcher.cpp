// The least a Qt program does to read every copy: on each change of the
// clipboard it takes the text. A yardstick for the capture latency script.

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    qsizetype total = 0;
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, [&](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (data && data->hasText())
            total += data->text().size();
    });
    int result = application.exec();
    std::printf("%lld\n", static_cast<long long>(total));
    return result;
}
