#include "platform/file_dialog.h"
#include "platform/file_dialog_request.h"
#include "platform/qt/message_box_qt.h"
#include "platform/qt/registry.h"
#include "platform/toolkit.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>

#include <optional>
#include <string>
#include <utility>

#include <unistd.h>

using namespace qtbackend;

static QString FromBytes(const std::string& bytes) { return QFile::decodeName(QByteArray::fromStdString(bytes)); }
static std::string ToBytes(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The dialog's filter in the toolkit's form "shown (patterns)"; only the
// shown part is displayed. The patterns match as FilterPatterns says, in
// the toolkit's own wildcards.
static QString QtFilter(const std::pair<std::string, std::string>& filter)
{
    QStringList patterns;
    for (const FilterPattern& pattern : FilterPatterns(filter.second)) {
        QString written = FromBytes(pattern.pattern);
        switch (pattern.kind) {
        case FilterPattern::Kind::EveryFile:
            patterns << QStringLiteral("*");
            break;
        case FilterPattern::Kind::ShortExtension:
            patterns << written << written + QStringLiteral("[!.]*");
            break;
        case FilterPattern::Kind::AsWritten:
            patterns << written;
            break;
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
