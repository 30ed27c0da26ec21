#include "platform/qt/widgets.h"

#include "platform/qt/registry.h"
#include "platform/window.h"

#include <QCloseEvent>
#include <QFontMetricsF>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QValidator>

#include <algorithm>
#include <cmath>

namespace qtbackend {

void ByteText::Set(QLineEdit* edit, const std::string& bytes)
{
    m_text.Showing(bytes, Decode(bytes));
    edit->setText(m_text.ProgramText());
    // A text the program puts in shows from its beginning, however long.
    edit->setCursorPosition(0);
}

std::string ByteText::Get(const QLineEdit* edit) const { return m_text.Bytes(edit->text(), Encode); }

namespace {

QString ShownText(std::string_view bytes)
{
    ShownStart shown = ShownStartOf(bytes);
    return shown.cut ? Decode(shown.start) + QChar(0x2026) : Decode(shown.start);
}

}

int ByteListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_shownCount; }

QModelIndex ByteListModel::index(int row, int column, const QModelIndex& parent) const
{
    return row >= 0 && row < m_shownCount && column == 0 && !parent.isValid() ? createIndex(row, column) : QModelIndex();
}

QVariant ByteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= Count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
        return ShownText(At(index.row()));
    return {};
}

void ByteListModel::Insert(int row, std::string_view text)
{
    if (!m_inserting) {
        m_inserting = true;
        m_firstInserted = row;
        m_persistent = persistentIndexList();
        m_persistentRows.clear();
        for (const QModelIndex& index : m_persistent)
            m_persistentRows.push_back(index.row());
        QMetaObject::invokeMethod(this, [this] { ShowInserted(); }, Qt::QueuedConnection);
    }
    m_items.Insert(row, text);
    m_firstInserted = std::min(m_firstInserted, row);
    for (int& persistentRow : m_persistentRows) {
        if (persistentRow >= row)
            ++persistentRow;
    }
}

void ByteListModel::ShowInserted()
{
    if (!m_inserting)
        return;
    m_inserting = false;
    // The views learn of the new rows as added at the end, of the rows from
    // the first insert on as changed, and of where their selection and
    // current row went: the same list as row-by-row inserts would leave.
    int shown = m_shownCount;
    beginInsertRows({}, shown, Count() - 1);
    m_shownCount = Count();
    endInsertRows();
    QModelIndexList moved;
    for (int row : m_persistentRows)
        moved.append(index(row, 0));
    changePersistentIndexList(m_persistent, moved);
    m_persistent.clear();
    if (m_firstInserted < shown)
        emit dataChanged(index(m_firstInserted, 0), index(shown - 1, 0));
}

void ByteListModel::Remove(int row)
{
    ShowInserted();
    beginRemoveRows({}, row, row);
    m_items.Remove(row);
    m_shownCount = Count();
    endRemoveRows();
}

void ByteListModel::Clear()
{
    m_inserting = false;
    m_persistent.clear();
    beginResetModel();
    m_items.Clear();
    m_shownCount = 0;
    endResetModel();
}

ListBoxWidget::ListBoxWidget(QWidget* parent, bool notify)
    : QListView(parent)
{
    setModel(&m_model);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Long entries are cut at the right edge: the list scrolls only up and down.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    if (notify) {
        connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
            if (m_programChanges == 0)
                windowing::Notify(HandleOf(this), LBN_SELCHANGE);
        });
        connect(this, &QAbstractItemView::doubleClicked, this, [this] {
            if (m_programChanges == 0)
                windowing::Notify(HandleOf(this), LBN_DBLCLK);
        });
    }
}

int ListBoxWidget::Selected()
{
    m_model.ShowInserted();
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.first().row();
}

void ListBoxWidget::SelectRow(int row)
{
    ProgramChange change(this);
    m_model.ShowInserted();
    QModelIndex index = m_model.index(row, 0);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index);
}

void ListBoxWidget::ClearSelected()
{
    ProgramChange change(this);
    m_model.ShowInserted();
    selectionModel()->clear();
}

// Whatever reaches the list (painting, the user's input, its own timers)
// finds the views up to date with the program's inserts.
bool ListBoxWidget::event(QEvent* event)
{
    m_model.ShowInserted();
    return QListView::event(event);
}

bool ListBoxWidget::viewportEvent(QEvent* event)
{
    m_model.ShowInserted();
    return QListView::viewportEvent(event);
}

void ListBoxWidget::mousePressEvent(QMouseEvent* event)
{
    // A click below the last entry keeps the selection, as a list box should.
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void ListBoxWidget::keyPressEvent(QKeyEvent* event)
{
    // The program never changes the clipboard; a list box has no copy
    // command.
    if (event->matches(QKeySequence::Copy)) {
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
    // Qt only moves the caret, and not even that when it stays on its item
    // (Home on the first, any key in a list of one); a list box selects the
    // item the caret keys lead to.
    static constexpr int kCaretKeys[] = { Qt::Key_Up, Qt::Key_Down, Qt::Key_Home, Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown };
    bool caretKey = std::find(std::begin(kCaretKeys), std::end(kCaretKeys), event->key()) != std::end(kCaretKeys);
    QModelIndex caret = currentIndex();
    if (caretKey && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && caret.isValid()
        && !selectionModel()->isSelected(caret))
        selectionModel()->select(caret, QItemSelectionModel::ClearAndSelect);
}

ComboBoxWidget::ComboBoxWidget(QWidget* parent)
    : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setCompleter(nullptr);
    setMaxVisibleItems(8);
    connect(this, &QComboBox::activated, this, [this](int index) { ShowItem(index); });
}

namespace {

// The width a line edit shows its text in without scrolling it: its contents
// less the text margins, the edit's own side margins and the cursor.
int UnscrolledTextWidth(const QLineEdit* edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.rect = edit->contentsRect();
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    option.midLineWidth = 0;
    option.state |= QStyle::State_Sunken;
    option.features = QStyleOptionFrame::None;
    QRect text = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(edit->textMargins());
    constexpr int kSideMargin = 2;
    return text.width() - 2 * kSideMargin - edit->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, edit);
}

// Refuses a change that leaves the text wider than the field, unless the text
// gets no wider than it was (editing a long name the program put there) or is
// the program's own.
class FitsTheField : public QValidator {
public:
    FitsTheField(QLineEdit* edit, const ByteText& programText)
        : QValidator(edit)
        , m_edit(edit)
        , m_programText(programText)
        , m_accepted(edit->text())
    {
        // While a change is checked the edit already holds it; what it held
        // before is kept here.
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_accepted = text; });
    }

    State validate(QString& input, int&) const override
    {
        if (input == m_programText.Shown())
            return Acceptable;
        QFontMetricsF metrics(m_edit->font());
        qreal wanted = std::ceil(metrics.horizontalAdvance(input));
        if (wanted <= UnscrolledTextWidth(m_edit) || wanted <= std::ceil(metrics.horizontalAdvance(m_accepted)))
            return Acceptable;
        return Invalid;
    }

private:
    QLineEdit* m_edit;
    const ByteText& m_programText;
    QString m_accepted;
};

}

void ComboBoxWidget::LimitTypingToField()
{
    if (lineEdit())
        lineEdit()->setValidator(new FitsTheField(lineEdit(), editBytes));
}

void ComboBoxWidget::InsertBytes(int index, std::string bytes)
{
    QString shown = Decode(bytes);
    m_items.insert(m_items.begin() + index, std::move(bytes));
    insertItem(index, shown);
}

void ComboBoxWidget::RemoveBytes(int index)
{
    m_items.erase(m_items.begin() + index);
    removeItem(index);
}

void ComboBoxWidget::ClearBytes()
{
    m_items.clear();
    clear();
}

void ComboBoxWidget::ShowItem(int index)
{
    QSignalBlocker quiet(this);
    setCurrentIndex(index);
    if (index >= 0 && lineEdit())
        editBytes.Set(lineEdit(), ItemBytes(index));
}

DialogWidget::DialogWidget(QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags)
{
}

void DialogWidget::done(int result)
{
    // Only EndDialog ends a modal run; Qt's own roads (Esc, Enter without a
    // default button) become commands for the table instead.
    if (allowDone)
        QDialog::done(result);
}

void DialogWidget::reject() { SendMessage(handle, WM_COMMAND, IDCANCEL, 0); }

void DialogWidget::accept() { SendMessage(handle, WM_COMMAND, IDOK, 0); }

void DialogWidget::closeEvent(QCloseEvent* event)
{
    event->ignore();
    SendMessage(handle, WM_CLOSE, 0, 0);
}

void DialogWidget::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized))
        SendMessage(handle, WM_PAINT, 0, 0);
}

void DialogWidget::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    SendMessage(handle, WM_PAINT, 0, 0);
}

}
