#include "platform/file_dialog.h"
#include "platform/qt/message_box_qt.h"
#include "platform/qt/registry.h"
#include "platform/toolkit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

using namespace qtbackend;

static QString FromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
static std::string ToBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Whether `pattern` is "*." and a three-letter extension, such as "*.htm".
static bool IsThreeLetterExtension(const QString& pattern)
{
    return pattern.size() == 5 && pattern.startsWith(QLatin1String("*."))
        && std::none_of(pattern.begin() + 2, pattern.end(), [](QChar c) { return c == u'*' || c == u'?' || c == u'['; });
}

// The dialog's filter in the toolkit's form "shown (patterns)"; only the
// shown part is displayed. Patterns match as on the systems such filter
// lists were written for: "*.*" is every file, not only the names with a
// dot, and a three-letter extension also matches the longer ones it begins
// (there a long name also answered to its short 8.3 form), so "*.htm" shows
// the ".html" files that browsers export.
static QString QtFilter(const std::pair<std::string, std::string>& filter)
{
    QStringList patterns;
    for (QString pattern : FromBytes(filter.second).split(u';', Qt::SkipEmptyParts)) {
        pattern = pattern.trimmed();
        if (pattern == QLatin1String("*.*")) {
            patterns << QStringLiteral("*");
        } else {
            patterns << pattern;
            if (IsThreeLetterExtension(pattern))
                patterns << pattern + QStringLiteral("[!.]*");
        }
    }
    return FromBytes(filter.first) + QStringLiteral(" (") + patterns.join(u' ') + u')';
}

namespace {

// Checks the name the user accepts, and keeps the dialog open, with a
// message, when the flags refuse it. The name is taken from the name field
// as typed: the list's selection lags behind typing and can still name a
// folder that was only passed on the way.
class OpenFileDialog : public QFileDialog {
public:
    OpenFileDialog(QWidget* parent, HWND owner, DWORD flags)
        : QFileDialog(parent)
        , m_owner(owner)
        , m_flags(flags)
    {
    }

    const QString& Chosen() const { return m_chosen; }

    void accept() override
    {
        QString path = TypedPath();
        if (path.isEmpty())
            return;
        if (QFileInfo(path).isDir()) {
            setDirectory(path);
            if (QLineEdit* field = NameField())
                field->clear();
            return;
        }
        if (Accepts(path)) {
            m_chosen = path;
            QDialog::accept();
        }
    }

private:
    QLineEdit* NameField() const { return findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }

    QString TypedPath() const
    {
        QLineEdit* field = NameField();
        if (!field)
            return selectedFiles().value(0);
        QString typed = field->text();
        if (typed.isEmpty())
            return {};
        if (typed == u'~' || typed.startsWith(QStringLiteral("~/")))
            typed.replace(0, 1, QDir::homePath());
        return QDir::cleanPath(directory().absoluteFilePath(typed));
    }

    bool Accepts(const QString& path)
    {
        QFileInfo file(path);
        std::string name = ToBytes(file.absoluteFilePath());
        std::string directory = ToBytes(file.absolutePath());
        bool exists = file.exists();
        if (!exists && (m_flags & OFN_CREATEPROMPT) && !QFileInfo(file.absolutePath()).isDir())
            return Refuse(name + "\nThe folder does not exist.\nCheck the path and try again.");
        // A file is refused in a folder that cannot be written even when the
        // file itself could be, as the systems with these flags did.
        if (m_flags & OFN_NOREADONLYRETURN) {
            if (exists && access(name.c_str(), W_OK) != 0)
                return Refuse(name + "\nThis file is read-only.\nChoose another file.");
            if (access(directory.c_str(), W_OK) != 0)
                return Refuse(name + "\nThe folder is write-protected.\nChoose another folder.");
        }
        if (!exists && (m_flags & OFN_CREATEPROMPT))
            return Ask(name + "\nThis file does not exist.\nCreate the file?", MB_YESNO | MB_ICONQUESTION) == IDYES;
        return true;
    }

    bool Refuse(const std::string& message)
    {
        Ask(message, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    int Ask(const std::string& message, UINT type)
    {
        return MessageBoxOver(this, m_owner, message.c_str(), ToBytes(windowTitle()).c_str(), type);
    }

    HWND m_owner;
    DWORD m_flags;
    QString m_chosen;
};

}

std::optional<std::string> toolkit::RunFileDialog(const FileDialogRequest& request, LPCSTR title, int& filterIndex)
{
    OpenFileDialog dialog(OwnerWindow(request.owner), request.owner, request.flags);
    // The toolkit's own dialog looks and behaves the same on every desktop.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (title)
        dialog.setWindowTitle(FromBytes(title));
    QStringList filters;
    QStringList shownNames;
    for (const auto& filter : request.filters) {
        filters << QtFilter(filter);
        shownNames << FromBytes(filter.first);
    }
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    }
    dialog.setDirectory(FromBytes(request.directory));
    if (!request.fileName.empty())
        dialog.selectFile(FromBytes(request.fileName));

    if (dialog.exec() != QDialog::Accepted || dialog.Chosen().isEmpty())
        return std::nullopt;
    // Depending on the toolkit's version the filter comes back whole or as shown.
    QString inUse = dialog.selectedNameFilter();
    qsizetype chosen = filters.indexOf(inUse);
    if (chosen < 0)
        chosen = shownNames.indexOf(inUse);
    if (chosen >= 0)
        filterIndex = static_cast<int>(chosen) + 1;
    return ToBytes(dialog.Chosen());
}
