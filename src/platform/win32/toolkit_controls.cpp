// The dialog controls on Win32. The items are kept here as the program's
// bytes, in the program's own order; the native controls only show them.

#include "platform/controls.h"

#include "platform/c_buffer.h"
#include "platform/sorted_position.h"
#include "platform/win32/toolkit_widgets.h"

#include <climits>

using namespace win32backend;

static Widget* List(HWND handle) { return ControlWidget(handle, ControlKind::ListBox); }
static Widget* Combo(HWND handle) { return ControlWidget(handle, ControlKind::ComboBox); }

static int ItemCount(const Widget* combo) { return static_cast<int>(combo->comboItems.size()); }

int CListBox::AddString(LPCSTR text) { return AddString(std::string_view(text ? text : "")); }

int CListBox::AddString(std::string_view text)
{
    Widget* list = List(m_hWnd);
    if (!list || list->listItems.Count() >= kCapacity)
        return LB_ERR;
    int row = list->sorted
        ? SortedInsertPosition(list->listItems.Count(), text, [list](int at) -> const std::string& { return list->listItems.At(at); })
        : list->listItems.Count();
    native::ListInsert(list->window, row, ShownEntry(text));
    list->listItems.Insert(row, std::string(text));
    return row;
}

int CListBox::InsertString(int index, LPCSTR text)
{
    Widget* list = List(m_hWnd);
    if (!list || index < -1 || index > list->listItems.Count())
        return LB_ERR;
    if (list->listItems.Count() >= kCapacity)
        return LB_ERRSPACE;
    int row = index == -1 ? list->listItems.Count() : index;
    std::string bytes = text ? text : "";
    native::ListInsert(list->window, row, ShownEntry(bytes));
    list->listItems.Insert(row, std::move(bytes));
    return row;
}

int CListBox::DeleteString(int index)
{
    Widget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->listItems.Count())
        return LB_ERR;
    bool wasSelected = native::ListSelected(list->window) == index;
    native::ListDelete(list->window, index);
    list->listItems.Remove(index);
    if (wasSelected)
        native::ListSelect(list->window, -1);
    return list->listItems.Count();
}

int CListBox::GetCount() const
{
    Widget* list = List(m_hWnd);
    return list ? list->listItems.Count() : 0;
}

int CListBox::GetCurSel() const
{
    Widget* list = List(m_hWnd);
    if (!list)
        return LB_ERR;
    int selected = native::ListSelected(list->window);
    return selected >= 0 && selected < list->listItems.Count() ? selected : LB_ERR;
}

int CListBox::SetCurSel(int index)
{
    Widget* list = List(m_hWnd);
    if (!list)
        return LB_ERR;
    if (index < 0 || index >= list->listItems.Count()) {
        native::ListSelect(list->window, -1);
        return LB_ERR;
    }
    native::ListSelect(list->window, index);
    return index;
}

int CListBox::GetTextLen(int index) const
{
    Widget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->listItems.Count())
        return LB_ERR;
    size_t length = list->listItems.At(index).size();
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

void CListBox::GetText(int index, CString& text) const
{
    Widget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->listItems.Count()) {
        text.Empty();
        return;
    }
    text = CString(list->listItems.At(index));
}

std::string_view CListBox::GetTextView(int index) const
{
    Widget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->listItems.Count())
        return {};
    return list->listItems.At(index);
}

void CListBox::ResetContent()
{
    Widget* list = List(m_hWnd);
    if (!list)
        return;
    native::ListReset(list->window);
    list->listItems.Clear();
}

// Puts the item into the edit field with its bytes, selected.
static void ShowItem(Widget* combo, int index)
{
    native::ComboSelect(combo->window, index);
    combo->text.Showing(combo->comboItems[static_cast<size_t>(index)]);
}

// The native box may change its edit field as items come and go; the
// layer's box does not.
class KeepEditField {
public:
    explicit KeepEditField(Widget* combo)
        : m_combo(combo)
        , m_shown(native::Text(combo->window))
        , m_bytes(combo->text.Get(combo->window))
    {
    }
    ~KeepEditField()
    {
        if (native::Text(m_combo->window) != m_shown)
            m_combo->text.Set(m_combo->window, m_bytes);
    }

private:
    Widget* m_combo;
    std::wstring m_shown;
    std::string m_bytes;
};

void CComboBox::ResetContent()
{
    if (Widget* combo = Combo(m_hWnd)) {
        native::ComboReset(combo->window);
        combo->comboItems.clear();
        combo->text.Showing("");
    }
}

int CComboBox::AddString(LPCSTR text)
{
    Widget* combo = Combo(m_hWnd);
    if (!combo)
        return CB_ERR;
    std::string_view bytes = text ? text : "";
    int index = combo->sorted
        ? SortedInsertPosition(ItemCount(combo), bytes, [combo](int at) -> const std::string& { return combo->comboItems[static_cast<size_t>(at)]; })
        : ItemCount(combo);
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, LPCSTR text)
{
    Widget* combo = Combo(m_hWnd);
    if (!combo || index < -1 || index > ItemCount(combo))
        return CB_ERR;
    int row = index == -1 ? ItemCount(combo) : index;
    std::string bytes = text ? text : "";
    {
        KeepEditField keep(combo);
        native::ComboInsert(combo->window, row, native::Widen(bytes));
    }
    combo->comboItems.insert(combo->comboItems.begin() + row, std::move(bytes));
    return row;
}

int CComboBox::DeleteString(int index)
{
    Widget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= ItemCount(combo))
        return CB_ERR;
    {
        KeepEditField keep(combo);
        bool wasSelected = native::ComboSelected(combo->window) == index;
        native::ComboDelete(combo->window, index);
        if (wasSelected)
            native::ComboSelect(combo->window, -1);
    }
    combo->comboItems.erase(combo->comboItems.begin() + index);
    return ItemCount(combo);
}

int CComboBox::GetCount() const
{
    Widget* combo = Combo(m_hWnd);
    return combo ? ItemCount(combo) : 0;
}

int CComboBox::GetCurSel() const
{
    Widget* combo = Combo(m_hWnd);
    if (!combo)
        return CB_ERR;
    int selected = native::ComboSelected(combo->window);
    return selected >= 0 && selected < ItemCount(combo) ? selected : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    Widget* combo = Combo(m_hWnd);
    if (!combo)
        return CB_ERR;
    if (index < 0 || index >= ItemCount(combo)) {
        native::ComboSelect(combo->window, -1);
        combo->text.Set(combo->window, "");
        return CB_ERR;
    }
    ShowItem(combo, index);
    return index;
}

int CComboBox::SelectString(int startAfter, LPCSTR prefix)
{
    Widget* combo = Combo(m_hWnd);
    if (!combo || !prefix)
        return CB_ERR;
    std::string_view wanted(prefix);
    int count = ItemCount(combo);
    for (int step = 1; step <= count; ++step) {
        int index = (startAfter + step) % count;
        if (index < 0)
            index += count;
        const std::string& item = combo->comboItems[static_cast<size_t>(index)];
        if (item.size() >= wanted.size() && CompareNoCase(std::string_view(item).substr(0, wanted.size()), wanted) == 0) {
            ShowItem(combo, index);
            return index;
        }
    }
    return CB_ERR;
}

int CComboBox::GetLBTextLen(int index) const
{
    Widget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= ItemCount(combo))
        return CB_ERR;
    return static_cast<int>(combo->comboItems[static_cast<size_t>(index)].size());
}

int CComboBox::GetLBText(int index, LPSTR buffer, int size) const
{
    Widget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= ItemCount(combo) || !buffer || size <= 0)
        return CB_ERR;
    return static_cast<int>(CopyCut(combo->comboItems[static_cast<size_t>(index)], buffer, static_cast<size_t>(size)));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    Widget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= ItemCount(combo)) {
        text.Empty();
        return;
    }
    text = CString(combo->comboItems[static_cast<size_t>(index)]);
}

BOOL CEdit::GetModify() const
{
    Widget* edit = ControlWidget(m_hWnd, ControlKind::Edit);
    return edit && native::EditModified(edit->window) ? TRUE : FALSE;
}

void CEdit::SetModify(BOOL modified)
{
    if (Widget* edit = ControlWidget(m_hWnd, ControlKind::Edit))
        native::SetEditModified(edit->window, modified != FALSE);
}

int CButton::GetCheck() const
{
    Widget* box = ControlWidget(m_hWnd, ControlKind::CheckBox);
    return box && native::Checked(box->window) ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (Widget* box = ControlWidget(m_hWnd, ControlKind::CheckBox))
        native::SetChecked(box->window, check == 1);
}
