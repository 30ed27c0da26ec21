#include "platform/controls.h"

#include "platform/c_buffer.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"

#include <QCheckBox>

#include <climits>

using namespace qtbackend;

static ListBoxWidget* List(HWND handle) { return ControlWidget<ListBoxWidget>(handle, ControlKind::ListBox); }
static ComboBoxWidget* Combo(HWND handle) { return ControlWidget<ComboBoxWidget>(handle, ControlKind::ComboBox); }

int CListBox::AddString(LPCSTR text) { return AddString(std::string_view(text ? text : "")); }

int CListBox::AddString(std::string_view text)
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list || list->Items().Count() >= kCapacity)
        return LB_ERR;
    std::string bytes(text);
    int row = list->IsSorted() ? list->Items().SortedPosition(bytes) : list->Items().Count();
    ListBoxWidget::ProgramChange change(list);
    list->Items().Insert(row, std::move(bytes));
    return row;
}

int CListBox::InsertString(int index, LPCSTR text)
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list || index < -1 || index > list->Items().Count())
        return LB_ERR;
    if (list->Items().Count() >= kCapacity)
        return LB_ERRSPACE;
    int row = index == -1 ? list->Items().Count() : index;
    ListBoxWidget::ProgramChange change(list);
    list->Items().Insert(row, text ? text : "");
    return row;
}

int CListBox::DeleteString(int index)
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->Items().Count())
        return LB_ERR;
    bool wasSelected = list->Selected() == index;
    ListBoxWidget::ProgramChange change(list);
    list->Items().Remove(index);
    if (wasSelected)
        list->ClearSelected();
    return list->Items().Count();
}

int CListBox::GetCount() const
{
    ListBoxWidget* list = List(m_hWnd);
    return list ? list->Items().Count() : 0;
}

int CListBox::GetCurSel() const
{
    ListBoxWidget* list = List(m_hWnd);
    return list ? list->Selected() : LB_ERR;
}

int CListBox::SetCurSel(int index)
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list)
        return LB_ERR;
    if (index < 0 || index >= list->Items().Count()) {
        list->ClearSelected();
        return LB_ERR;
    }
    list->SelectRow(index);
    return index;
}

int CListBox::GetTextLen(int index) const
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->Items().Count())
        return LB_ERR;
    size_t length = list->Items().At(index).size();
    return length > INT_MAX ? INT_MAX : static_cast<int>(length);
}

void CListBox::GetText(int index, CString& text) const
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->Items().Count()) {
        text.Empty();
        return;
    }
    text = CString(list->Items().At(index));
}

std::string_view CListBox::GetTextView(int index) const
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list || index < 0 || index >= list->Items().Count())
        return {};
    return list->Items().At(index);
}

void CListBox::ResetContent()
{
    ListBoxWidget* list = List(m_hWnd);
    if (!list)
        return;
    ListBoxWidget::ProgramChange change(list);
    list->Items().Clear();
    list->ClearSelected();
}

void CComboBox::ResetContent()
{
    if (ComboBoxWidget* combo = Combo(m_hWnd)) {
        QSignalBlocker quiet(combo);
        combo->clear();
    }
}

int CComboBox::AddString(LPCSTR text)
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo)
        return CB_ERR;
    std::string bytes = text ? text : "";
    int index = combo->IsSorted() ? combo->SortedPosition(bytes) : combo->count();
    return InsertString(index, text);
}

int CComboBox::InsertString(int index, LPCSTR text)
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo || index < -1 || index > combo->count())
        return CB_ERR;
    int row = index == -1 ? combo->count() : index;
    // Inserting into an empty editable box would otherwise select the item
    // and overwrite the edit field.
    std::string editBytes = combo->editBytes.Get(combo->lineEdit());
    int selected = combo->currentIndex();
    {
        QSignalBlocker quiet(combo);
        combo->InsertBytes(row, text ? text : "");
        if (selected < 0) {
            combo->setCurrentIndex(-1);
            combo->editBytes.Set(combo->lineEdit(), editBytes);
        }
    }
    return row;
}

int CComboBox::DeleteString(int index)
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    std::string editBytes = combo->editBytes.Get(combo->lineEdit());
    bool wasSelected = combo->currentIndex() == index;
    {
        QSignalBlocker quiet(combo);
        combo->removeItem(index);
        // Removing the selected item leaves the field as it was, not showing
        // a neighbour.
        if (wasSelected || combo->currentIndex() < 0) {
            combo->setCurrentIndex(-1);
            combo->editBytes.Set(combo->lineEdit(), editBytes);
        }
    }
    return combo->count();
}

int CComboBox::GetCount() const
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    return combo ? combo->count() : 0;
}

int CComboBox::GetCurSel() const
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    return combo ? combo->currentIndex() : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo)
        return CB_ERR;
    if (index < 0 || index >= combo->count()) {
        QSignalBlocker quiet(combo);
        combo->setCurrentIndex(-1);
        combo->editBytes.Set(combo->lineEdit(), "");
        return CB_ERR;
    }
    combo->ShowItem(index);
    return index;
}

int CComboBox::SelectString(int startAfter, LPCSTR prefix)
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo || !prefix)
        return CB_ERR;
    std::string_view wanted(prefix);
    int count = combo->count();
    for (int step = 1; step <= count; ++step) {
        int index = (startAfter + step) % count;
        if (index < 0)
            index += count;
        std::string item = combo->ItemBytes(index);
        if (item.size() >= wanted.size() && CompareNoCase(std::string_view(item).substr(0, wanted.size()), wanted) == 0) {
            combo->ShowItem(index);
            return index;
        }
    }
    return CB_ERR;
}

int CComboBox::GetLBTextLen(int index) const
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= combo->count())
        return CB_ERR;
    return static_cast<int>(combo->ItemBytes(index).size());
}

int CComboBox::GetLBText(int index, LPSTR buffer, int size) const
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= combo->count() || !buffer || size <= 0)
        return CB_ERR;
    return static_cast<int>(CopyCut(combo->ItemBytes(index), buffer, static_cast<size_t>(size)));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    ComboBoxWidget* combo = Combo(m_hWnd);
    if (!combo || index < 0 || index >= combo->count()) {
        text.Empty();
        return;
    }
    text = CString(combo->ItemBytes(index));
}

BOOL CEdit::GetModify() const
{
    auto* edit = ControlWidget<EditWidget>(m_hWnd, ControlKind::Edit);
    return edit && edit->isModified() ? TRUE : FALSE;
}

void CEdit::SetModify(BOOL modified)
{
    if (auto* edit = ControlWidget<EditWidget>(m_hWnd, ControlKind::Edit))
        edit->setModified(modified != FALSE);
}

int CButton::GetCheck() const
{
    auto* box = ControlWidget<QCheckBox>(m_hWnd, ControlKind::CheckBox);
    return box && box->isChecked() ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (auto* box = ControlWidget<QCheckBox>(m_hWnd, ControlKind::CheckBox))
        box->setChecked(check == 1);
}
