// The toolkit's side of the dialog controls: their items, selection and
// states as the Qt widgets keep them. The controls' rules are in
// platform/controls.cpp.

#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"
#include "platform/toolkit.h"

#include <QCheckBox>

using namespace qtbackend;

namespace {

// The functions below take a bare handle and find its widget by trying List first and Combo
// second, each giving null when the handle is not of that kind. A handle that is neither gets a
// neutral answer (0, an empty text, null or -1), and a change to it does nothing.
ListBoxWidget* List(HWND handle) { return ControlWidget<ListBoxWidget>(handle, ControlKind::ListBox); }
ComboBoxWidget* Combo(HWND handle) { return ControlWidget<ComboBoxWidget>(handle, ControlKind::ComboBox); }

}

namespace toolkit {

int ItemCount(HWND list)
{
    if (ListBoxWidget* box = List(list))
        return box->Items().Count();
    if (ComboBoxWidget* combo = Combo(list))
        return combo->count();
    return 0;
}

// The view does not own its bytes, so a caller that changes the list afterwards should copy them
// first.
std::string_view ItemText(HWND list, int row)
{
    if (ListBoxWidget* box = List(list))
        return box->Items().At(row);
    if (ComboBoxWidget* combo = Combo(list))
        return combo->ItemBytes(row);
    return {};
}

// Points at the list box's own strings, not at a copy; a combo box gives null.
const IndexedStrings* ListItems(HWND list)
{
    ListBoxWidget* box = List(list);
    return box ? &box->Items().Strings() : nullptr;
}

void InsertItem(HWND list, int row, std::string_view bytes)
{
    if (ListBoxWidget* box = List(list)) {
        ListBoxWidget::ProgramChange change(box);
        box->Items().Insert(row, bytes);
    } else if (ComboBoxWidget* combo = Combo(list)) {
        // An insert into an empty box selects its item, which the program
        // did not ask for.
        int selected = combo->currentIndex();
        // Holds to the end of this branch, so that neither the insert nor the reset to -1 below
        // emits currentIndexChanged.
        QSignalBlocker quiet(combo);
        combo->InsertBytes(row, std::string(bytes));
        if (selected < 0)
            combo->setCurrentIndex(-1);
    }
}

// One ProgramChange spans the whole run. The items go in one after another, so each row counts
// those inserted before it in the same run. Only a list box takes a run.
void InsertItems(HWND list, std::span<const ItemInsert> items)
{
    if (ListBoxWidget* box = List(list)) {
        ListBoxWidget::ProgramChange change(box);
        for (size_t i = 0; i < items.size(); ++i) {
            // A run in the list's order reads its texts all over the copy.
            if (i + kReadAhead < items.size())
                __builtin_prefetch(items[i + kReadAhead].bytes.data());
            box->Items().Insert(items[i].row, items[i].bytes);
        }
    }
}

void RemoveItem(HWND list, int row)
{
    if (ListBoxWidget* box = List(list)) {
        ListBoxWidget::ProgramChange change(box);
        box->Items().Remove(row);
    } else if (ComboBoxWidget* combo = Combo(list)) {
        QSignalBlocker quiet(combo);
        combo->RemoveBytes(row);
    }
}

void RemoveAllItems(HWND list)
{
    if (ListBoxWidget* box = List(list)) {
        ListBoxWidget::ProgramChange change(box);
        box->Items().Clear();
    } else if (ComboBoxWidget* combo = Combo(list)) {
        QSignalBlocker quiet(combo);
        combo->ClearBytes();
    }
}

// -1 stands both for no selection and for a handle that is neither kind of list.
int SelectedItem(HWND list)
{
    if (ListBoxWidget* box = List(list))
        return box->Selected();
    if (ComboBoxWidget* combo = Combo(list))
        return combo->currentIndex();
    return -1;
}

void SelectItem(HWND list, int row)
{
    if (ListBoxWidget* box = List(list)) {
        if (row < 0)
            box->ClearSelected();
        else
            box->SelectRow(row);
    } else if (ComboBoxWidget* combo = Combo(list)) {
        // A negative row needs no case of its own here, since setCurrentIndex(-1) deselects; the
        // blocker keeps the program's choice from being signalled like a user's.
        QSignalBlocker quiet(combo);
        combo->setCurrentIndex(row);
    }
}

bool IsModified(HWND edit)
{
    auto* field = ControlWidget<EditWidget>(edit, ControlKind::Edit);
    return field && field->isModified();
}

void SetModified(HWND edit, bool modified)
{
    if (auto* field = ControlWidget<EditWidget>(edit, ControlKind::Edit))
        field->setModified(modified);
}

bool IsChecked(HWND box)
{
    auto* check = ControlWidget<QCheckBox>(box, ControlKind::CheckBox);
    return check && check->isChecked();
}

// Needs no blocker against BN_CLICKED: the dialog builder sends that from the clicked signal,
// which setChecked does not emit.
void SetChecked(HWND box, bool checked)
{
    if (auto* check = ControlWidget<QCheckBox>(box, ControlKind::CheckBox))
        check->setChecked(checked);
}

}
