// The toolkit's side of the dialog controls on Win32: their items as the
// program's bytes, in the program's own order, which the native controls
// only show decoded. The controls' rules are in platform/controls.cpp.

#include "platform/toolkit.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32backend;

namespace {

Widget* List(HWND handle) { return ControlWidget(handle, ControlKind::ListBox); }
Widget* Combo(HWND handle) { return ControlWidget(handle, ControlKind::ComboBox); }

int ComboCount(const Widget* combo) { return static_cast<int>(combo->comboItems.size()); }

// The native box changes its edit field as items come and go or the
// selection is cleared; the program's item calls keep it as it was.
class KeptEditField {
public:
    explicit KeptEditField(Widget* combo)
        : m_combo(combo)
        , m_shown(native::Text(combo->window))
        , m_bytes(combo->text.Get(combo->window))
    {
    }
    ~KeptEditField()
    {
        if (native::Text(m_combo->window) != m_shown)
            m_combo->text.Set(m_combo->window, m_bytes);
    }
    KeptEditField(const KeptEditField&) = delete;
    KeptEditField& operator=(const KeptEditField&) = delete;

private:
    Widget* m_combo;
    std::wstring m_shown;
    std::string m_bytes;
};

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

std::string_view ItemText(HWND list, int row)
{
    if (Widget* box = List(list))
        return box->listItems.At(row);
    if (Widget* combo = Combo(list))
        return combo->comboItems[static_cast<size_t>(row)];
    return {};
}

std::vector<std::string_view> ItemTexts(HWND list)
{
    if (Widget* box = List(list))
        return box->listItems.Views();
    std::vector<std::string_view> texts;
    for (int row = 0, count = ItemCount(list); row < count; ++row)
        texts.push_back(ItemText(list, row));
    return texts;
}

const IndexedStrings* ListItems(HWND list)
{
    Widget* box = List(list);
    return box ? &box->listItems : nullptr;
}

void InsertItem(HWND list, int row, std::string_view bytes)
{
    if (Widget* box = List(list)) {
        native::ListInsert(box->window, row, ShownEntry(bytes));
        box->listItems.Insert(row, bytes);
    } else if (Widget* combo = Combo(list)) {
        {
            KeptEditField kept(combo);
            native::ComboInsert(combo->window, row, native::Widen(bytes));
        }
        combo->comboItems.insert(combo->comboItems.begin() + row, std::string(bytes));
    }
}

void RemoveItem(HWND list, int row)
{
    if (Widget* box = List(list)) {
        native::ListDelete(box->window, row);
        box->listItems.Remove(row);
    } else if (Widget* combo = Combo(list)) {
        {
            KeptEditField kept(combo);
            native::ComboDelete(combo->window, row);
        }
        combo->comboItems.erase(combo->comboItems.begin() + row);
    }
}

void RemoveAllItems(HWND list)
{
    if (Widget* box = List(list)) {
        native::ListReset(box->window);
        box->listItems.Clear();
    } else if (Widget* combo = Combo(list)) {
        {
            KeptEditField kept(combo);
            native::ComboReset(combo->window);
        }
        combo->comboItems.clear();
    }
}

int SelectedItem(HWND list)
{
    if (Widget* box = List(list))
        return native::ListSelected(box->window);
    if (Widget* combo = Combo(list))
        return native::ComboSelected(combo->window);
    return -1;
}

void SelectItem(HWND list, int row)
{
    if (Widget* box = List(list)) {
        native::ListSelect(box->window, row);
    } else if (Widget* combo = Combo(list)) {
        KeptEditField kept(combo);
        native::ComboSelect(combo->window, row);
    }
}

bool IsModified(HWND edit)
{
    Widget* field = ControlWidget(edit, ControlKind::Edit);
    return field && native::EditModified(field->window);
}

void SetModified(HWND edit, bool modified)
{
    if (Widget* field = ControlWidget(edit, ControlKind::Edit))
        native::SetEditModified(field->window, modified);
}

bool IsChecked(HWND box)
{
    Widget* check = ControlWidget(box, ControlKind::CheckBox);
    return check && native::Checked(check->window);
}

void SetChecked(HWND box, bool checked)
{
    if (Widget* check = ControlWidget(box, ControlKind::CheckBox))
        native::SetChecked(check->window, checked);
}

}
