// The toolkit view of support/toolkit_view.h on Qt.

#include "support/toolkit_view.h"

#include "support/fixtures.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QListView>
#include <QTest>

void TurnTheLoop() { ProcessEvents(); }

std::vector<std::string> ShownRows(HWND list)
{
    std::vector<std::string> rows;
    auto* view = WidgetOf<QListView>(list);
    QAbstractItemModel* model = view->model();
    // The text is what the model gives for display, so an ellipsis counts here only if the model
    // supplies it, not if painting adds it.
    for (int row = 0; row < model->rowCount(); ++row)
        rows.push_back(model->data(model->index(row, 0), Qt::DisplayRole).toString().toStdString());
    return rows;
}

int ShownSelection(HWND list)
{
    auto* view = WidgetOf<QListView>(list);
    QModelIndexList selected = view->selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return -1;
    // Row 3 selected and current gives 3; row 3 selected with row 5 current gives -2. A current
    // row with nothing selected has already given -1.
    return view->currentIndex().row() == selected.first().row() ? selected.first().row() : -2;
}

void TypeInto(HWND edit, const std::string& text)
{
    QWidget* widget = WidgetOf(edit);
    widget->setFocus();
    // Key events run the field's own input handling, so QLineEdit emits textEdited, which setText
    // would not.
    QTest::keyClicks(widget, QString::fromStdString(text));
}

void PickComboItem(HWND combo, int index)
{
    // What the user's pick from the list raises.
    emit WidgetOf<QComboBox>(combo)->activated(index);
}

void Click(HWND button) { QTest::mouseClick(WidgetOf<QAbstractButton>(button), Qt::LeftButton); }
