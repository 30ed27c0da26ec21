// The toolkit's side of the dialog controls on Win32: their items as the
// program's bytes, in the program's own order, which the native controls
// only show decoded. The controls' rules are in platform/controls.cpp.

#include "platform/toolkit.h"
#include "platform/win32/native_controls.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32;

namespace {

// Keeps list and combo entries twice: the program's bytes in the widget, and a decoded form in the
// native control. Counts and texts are answered from the bytes, while the selection and the
// modified and checked states are asked of the native control. Each insertion, removal and
// clearing changes both sides at the same row, native side first, so that a row number means the
// same entry in both. A handle is tried as a list box and then as a combo box; if it is neither,
// changes do nothing and queries give 0, an empty result or -1.
Widget* List(HWND handle) { return ControlWidget(handle, ControlKind::ListBox); }
Widget* Combo(HWND handle) { return ControlWidget(handle, ControlKind::ComboBox); }

int ComboCount(const Widget* combo) { return static_cast<int>(combo->comboItems.size()); }

// Inserts the native list takes one by one before a run of them goes into
// the program's rows alone: a copy of a few lines shows as it comes, one of
// thousands is drawn once, the system's list made anew from the rows in one
// go rather than moving its rows at every insert.
constexpr int kDirectInserts = 256;

// The native list made from the rows again, with the selection and the
// first row shown as they would be.
void Catch(Widget* box)
{
    if (!box->deferred)
        return;
    box->deferred = false;
    std::vector<std::wstring> rows;
    rows.reserve(static_cast<size_t>(box->listItems.Count()));
    for (std::string_view row : box->listItems.Views())
        rows.push_back(ShownEntry(row));
    win32::ListRebuild(box->window, rows);
    if (box->deferredSelection >= 0)
        win32::ListSelect(box->window, box->deferredSelection);
    if (!box->deferredSelected)
        win32::ListSetTop(box->window, box->deferredTop);
}

// Counts the inserts since the loop last turned; when it turns, the list
// catches up.
void CountInsert(HWND list, Widget* box)
{
    if (box->insertsSinceLoop++ > 0)
        return;
    bool posted = toolkit::Post([list] {
        if (Widget* again = List(list)) {
            again->insertsSinceLoop = 0;
            Catch(again);
        }
    });
    if (!posted)
        box->insertsSinceLoop = 0; // no loop to wait for: every insert goes in as it comes
}

void InsertListItem(HWND list, Widget* box, int row, std::string_view bytes)
{
    CountInsert(list, box);
    if (!box->deferred && box->insertsSinceLoop > kDirectInserts) {
        box->deferred = true;
        box->deferredSelection = win32::ListSelected(box->window);
        box->deferredSelected = false;
        box->deferredTop = win32::ListTop(box->window);
    }
    if (box->deferred) {
        if (box->deferredSelection >= row)
            ++box->deferredSelection;
    } else {
        win32::ListInsert(box->window, row, ShownEntry(bytes));
    }
    box->listItems.Insert(row, bytes);
}

}

namespace toolkit {

int ItemCount(HWND list)
{
    if (Widget* box = List(list))
        return box->listItems.Count();
    if (Widget* combo = Combo(list))
        return ComboCount(combo);
    return 0;
}

// The view refers to the stored entry, so use it before the items change. A combo's row is not
// checked here and must lie from 0 to the count less one.
std::string_view ItemText(HWND list, int row)
{
    if (Widget* box = List(list))
        return box->listItems.At(row);
    if (Widget* combo = Combo(list))
        return combo->comboItems[static_cast<size_t>(row)];
    return {};
}

const IndexedStrings* ListItems(HWND list)
{
    Widget* box = List(list);
    return box ? &box->listItems : nullptr;
}

void InsertItems(HWND list, std::span<const ItemInsert> items)
{
    if (Widget* box = List(list)) {
        for (size_t i = 0; i < items.size(); ++i) {
            // A run in the list's order reads its texts all over the copy.
            if (i + kReadAhead < items.size())
                __builtin_prefetch(items[i + kReadAhead].bytes.data());
            InsertListItem(list, box, items[i].row, items[i].bytes);
        }
    }
}

void InsertItem(HWND list, int row, std::string_view bytes)
{
    if (Widget* box = List(list)) {
        InsertListItem(list, box, row, bytes);
    } else if (Widget* combo = Combo(list)) {
        win32::ComboInsert(combo->window, row, win32::Utf16ForDisplay(bytes));
        combo->comboItems.insert(combo->comboItems.begin() + row, std::string(bytes));
    }
}

void RemoveItem(HWND list, int row)
{
    if (Widget* box = List(list)) {
        Catch(box);
        win32::ListDelete(box->window, row);
        box->listItems.Remove(row);
    } else if (Widget* combo = Combo(list)) {
        win32::ComboDelete(combo->window, row);
        combo->comboItems.erase(combo->comboItems.begin() + row);
    }
}

void RemoveAllItems(HWND list)
{
    if (Widget* box = List(list)) {
        box->deferred = false;
        win32::ListReset(box->window);
        box->listItems.Clear();
    } else if (Widget* combo = Combo(list)) {
        win32::ComboReset(combo->window);
        combo->comboItems.clear();
    }
}

int SelectedItem(HWND list)
{
    if (Widget* box = List(list))
        return box->deferred ? box->deferredSelection : win32::ListSelected(box->window);
    if (Widget* combo = Combo(list))
        return win32::ComboSelected(combo->window);
    return -1;
}

void SelectItem(HWND list, int row)
{
    if (Widget* box = List(list)) {
        if (box->deferred) {
            box->deferredSelection = row;
            box->deferredSelected = true;
        } else {
            win32::ListSelect(box->window, row);
        }
    } else if (Widget* combo = Combo(list)) {
        win32::ComboSelect(combo->window, row);
    }
}

bool IsModified(HWND edit)
{
    Widget* field = ControlWidget(edit, ControlKind::Edit);
    return field && win32::EditModified(field->window);
}

void SetModified(HWND edit, bool modified)
{
    if (Widget* field = ControlWidget(edit, ControlKind::Edit))
        win32::SetEditModified(field->window, modified);
}

bool IsChecked(HWND box)
{
    Widget* check = ControlWidget(box, ControlKind::CheckBox);
    return check && win32::Checked(check->window);
}

void SetChecked(HWND box, bool checked)
{
    if (Widget* check = ControlWidget(box, ControlKind::CheckBox))
        win32::SetChecked(check->window, checked);
}

}
