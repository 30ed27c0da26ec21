// The peer of the whole-program benchmark: a bare Qt program that watches
// the clipboard and adds every line holding "://", or both "@" and ".", to a
// sorted QListWidget of the main window's list size. No cutting, no
// bytes kept aside: what plain Qt costs for the same work.

#include <QApplication>
#include <QClipboard>
#include <QListWidget>
#include <QMimeData>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QListWidget list;
    list.setWindowTitle(QStringLiteral("Bare Qt list"));
    list.setSortingEnabled(true);
    list.setUniformItemSizes(true);
    list.resize(545, 165);
    QObject::connect(QGuiApplication::clipboard(), &QClipboard::changed, &list, [&list](QClipboard::Mode mode) {
        if (mode != QClipboard::Clipboard)
            return;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        if (!data || !data->hasText())
            return;
        const QString text = data->text();
        qsizetype start = 0;
        while (start < text.size()) {
            qsizetype end = start;
            while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
                ++end;
            QStringView line = QStringView(text).mid(start, end - start);
            if (line.contains(u"://") || (line.contains(u'@') && line.contains(u'.')))
                list.addItem(line.toString());
            start = end + 1;
        }
    });
    list.show();
    return application.exec();
}
