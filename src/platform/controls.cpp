// The rules of the dialog controls, the same on every toolkit: capacity and
// error results, where a sorted list puts an item, the prefix search, what
// selects what and what the program's changes do to a combo box's edit
// field. The toolkit only keeps the items (see the item calls in toolkit.h).

#include "platform/controls.h"

#include "platform/c_buffer.h"
#include "platform/indexed_strings.h"
#include "platform/sorted_batch.h"
#include "platform/sorted_position.h"
#include "platform/toolkit.h"
#include "platform/window_table.h"

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_set>

namespace {

// The handle when it is a control of `kind`, else 0.
HWND Control(HWND handle, ControlKind kind) { return windowing::FindControl(handle, kind) ? handle : 0; }

// The caller passes the bit for its own kind of control, because the values overlap: LBS_SORT is
// 0x2, which in a combo box's style is CBS_DROPDOWN, while CBS_SORT is 0x100.
bool IsSorted(HWND control, DWORD sortStyle)
{
    windowing::WindowRecord* record = windowing::Find(control);
    return record && (record->style & sortStyle) != 0;
}

// Tests for an existing item, so -1 and the count itself both fail, and an empty list has no valid
// row. Insert positions need the wider test in InsertString.
bool IsRow(HWND list, int index) { return index >= 0 && index < toolkit::ItemCount(list); }

int SortedPosition(HWND list, std::string_view text)
{
    return SortedInsertPosition(toolkit::ItemCount(list), text, [list](int row) { return toolkit::ItemText(list, row); });
}

// Sorted list boxes into which the program put an entry out of order (a
// description added to an entry, say). Sorted adds place theirs by the
// plain binary search, whose answer over a list out of order only itself
// gives: a run of adds goes in as a whole only into a list in order.
// Emptying the list puts it in order again; a handle left here by a list
// gone costs its successor only the one-by-one adds.
std::unordered_set<HWND>& ListsOutOfOrder()
{
    static std::unordered_set<HWND> lists;
    return lists;
}

// The first row from `from` on that `text` sorts before, in a list in
// order whose rows before `from` all sort before or with it; found
// stepping out from `from`, since a run of texts in order lands near it.
int UpperBoundFrom(const IndexedStrings& items, std::string_view text, int from)
{
    int count = items.Count();
    int low = from;
    int high = count;
    for (int step = 1; low < count; step *= 2) {
        int probe = low + std::min(step, count - low) - 1;
        if (CompareNoCase(text, items.At(probe)) < 0) {
            high = probe;
            break;
        }
        low = probe + 1;
    }
    while (low < high) {
        int middle = low + (high - low) / 2;
        if (CompareNoCase(text, items.At(middle)) < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

// The size is compared before the cast, since a length above INT_MAX does not fit an int.
int ClampedLength(std::string_view text) { return text.size() > INT_MAX ? INT_MAX : static_cast<int>(text.size()); }

// A toolkit's own combo box moves its edit field along with the items (an
// insert into an empty box selects the item, a removal or a cleared
// selection empties the field); the program's item calls keep the field as
// it was, bytes and all.
class KeptEditField {
public:
    explicit KeptEditField(HWND combo)
        : m_combo(combo)
        , m_bytes(toolkit::Text(combo))
    {
    }
    ~KeptEditField()
    {
        if (toolkit::Text(m_combo) != m_bytes)
            toolkit::SetText(m_combo, m_bytes);
    }
    KeptEditField(const KeptEditField&) = delete;
    KeptEditField& operator=(const KeptEditField&) = delete;

private:
    HWND m_combo;
    std::string m_bytes;
};

// Selects the combo box's item and shows its bytes in the edit field.
void ShowItem(HWND combo, int index)
{
    toolkit::SelectItem(combo, index);
    // The item's bytes are copied into a string of their own before SetText runs, so the call does
    // not lean on the list's storage.
    toolkit::SetText(combo, std::string(toolkit::ItemText(combo, index)));
}

}

// The explicit string_view picks the other overload; passing the pointer on would call this one
// again without end. Null is added as an empty entry.
int CListBox::AddString(LPCSTR text) { return AddString(std::string_view(text ? text : "")); }

// A copy brings thousands of entries: the list is looked up once for each,
// not at every row its search probes, and the search compares with the
// entries' kept keys.
int CListBox::AddString(std::string_view text)
{
    windowing::WindowRecord* record = windowing::FindControl(m_hWnd, ControlKind::ListBox);
    const IndexedStrings* items = record ? toolkit::ListItems(m_hWnd) : nullptr;
    if (!items || items->Count() >= kCapacity)
        return LB_ERR;
    int row = (record->style & LBS_SORT) ? items->SortedPosition(text) : items->Count();
    toolkit::InsertItem(m_hWnd, row, text);
    return row;
}

// A copy's entries go in as one run: sorted among themselves first, each
// then finds its row near the last one's and all go in in the list's
// order, instead of each searching the whole list from wherever it lands.
int CListBox::AddStrings(std::span<const std::string_view> texts, const std::function<void(std::span<const Added> run)>& added)
{
    windowing::WindowRecord* record = windowing::FindControl(m_hWnd, ControlKind::ListBox);
    const IndexedStrings* items = record ? toolkit::ListItems(m_hWnd) : nullptr;
    if (!items)
        return 0;
    int count = items->Count();
    std::span<const std::string_view> going = texts.first(std::min(texts.size(), static_cast<size_t>(kCapacity - std::min(count, kCapacity))));
    bool sorted = (record->style & LBS_SORT) != 0;
    if (sorted && (going.size() < 2 || ListsOutOfOrder().count(m_hWnd) > 0)) {
        // Each place depends on the one before it went in.
        for (std::string_view text : going) {
            int row = items->SortedPosition(text);
            Added one { row, text };
            added({ &one, 1 });
            toolkit::InsertItem(m_hWnd, row, text);
        }
        return static_cast<int>(going.size());
    }
    std::vector<toolkit::ItemInsert> inserts;
    inserts.reserve(going.size());
    if (sorted) {
        // Each row is the text's place among the list's entries before the
        // run and after the run's texts that go in before it.
        int from = 0;
        for (std::uint32_t at : case_blind::StableOrder(going)) {
            from = UpperBoundFrom(*items, going[at], from);
            inserts.push_back({ from + static_cast<int>(inserts.size()), going[at] });
        }
    } else {
        for (std::string_view text : going)
            inserts.push_back({ count + static_cast<int>(inserts.size()), text });
    }
    std::vector<Added> run;
    run.reserve(inserts.size());
    for (const toolkit::ItemInsert& insert : inserts)
        run.push_back({ insert.row, insert.bytes });
    added(run);
    toolkit::InsertItems(m_hWnd, inserts);
    return static_cast<int>(going.size());
}

int CListBox::InsertString(int index, LPCSTR text)
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list || index < -1 || index > toolkit::ItemCount(list))
        return LB_ERR;
    if (toolkit::ItemCount(list) >= kCapacity)
        return LB_ERRSPACE;
    int row = index == -1 ? toolkit::ItemCount(list) : index;
    std::string_view bytes(text ? text : "");
    if (IsSorted(list, LBS_SORT) && ((row > 0 && CompareNoCase(toolkit::ItemText(list, row - 1), bytes) > 0)
            || (row < toolkit::ItemCount(list) && CompareNoCase(bytes, toolkit::ItemText(list, row)) > 0)))
        ListsOutOfOrder().insert(list);
    toolkit::InsertItem(list, row, bytes);
    return row;
}

int CListBox::DeleteString(int index)
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list || !IsRow(list, index))
        return LB_ERR;
    // This must be read before the removal. Afterwards the same index names the entry that moved
    // up: deleting row 1 of a, b, c leaves c at row 1, and c must not inherit the selection.
    bool wasSelected = toolkit::SelectedItem(list) == index;
    toolkit::RemoveItem(list, index);
    if (wasSelected)
        toolkit::SelectItem(list, -1);
    return toolkit::ItemCount(list);
}

int CListBox::GetCount() const
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    return list ? toolkit::ItemCount(list) : 0;
}

int CListBox::GetCurSel() const
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    return list ? toolkit::SelectedItem(list) : LB_ERR;
}

int CListBox::SetCurSel(int index)
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list)
        return LB_ERR;
    // A bad index is not a no-op: it clears the selection and still answers LB_ERR, so passing -1
    // is the way to deselect.
    if (!IsRow(list, index)) {
        toolkit::SelectItem(list, -1);
        return LB_ERR;
    }
    toolkit::SelectItem(list, index);
    return index;
}

int CListBox::GetTextLen(int index) const
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list || !IsRow(list, index))
        return LB_ERR;
    return ClampedLength(toolkit::ItemText(list, index));
}

void CListBox::GetText(int index, CString& text) const
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list || !IsRow(list, index)) {
        text.Empty();
        return;
    }
    text = CString(toolkit::ItemText(list, index));
}

std::string_view CListBox::GetTextView(int index) const
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list || !IsRow(list, index))
        return {};
    return toolkit::ItemText(list, index);
}

std::vector<std::string_view> CListBox::GetTextViews() const
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    const IndexedStrings* items = list ? toolkit::ListItems(list) : nullptr;
    return items ? items->Views() : std::vector<std::string_view>();
}

void CListBox::ResetContent()
{
    HWND list = Control(m_hWnd, ControlKind::ListBox);
    if (!list)
        return;
    toolkit::RemoveAllItems(list);
    toolkit::SelectItem(list, -1);
    ListsOutOfOrder().erase(list);
}

void CComboBox::ResetContent()
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo)
        return;
    toolkit::RemoveAllItems(combo);
    // Deleting single items leaves the edit field alone, but emptying the whole box clears its
    // text as well.
    toolkit::SetText(combo, "");
}

int CComboBox::AddString(LPCSTR text)
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo)
        return CB_ERR;
    std::string_view bytes(text ? text : "");
    // The place is found here and the insert left to InsertString. Both turn a null text into an
    // empty one, so the item sorted and the item stored are the same.
    int index = IsSorted(combo, CBS_SORT) ? SortedPosition(combo, bytes) : toolkit::ItemCount(combo);
    return InsertString(index, text);
}

// Neither an insert nor a delete changes the edit field: with no item
// selected it keeps whatever the user typed there.
int CComboBox::InsertString(int index, LPCSTR text)
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo || index < -1 || index > toolkit::ItemCount(combo))
        return CB_ERR;
    int row = index == -1 ? toolkit::ItemCount(combo) : index;
    KeptEditField kept(combo);
    toolkit::InsertItem(combo, row, text ? text : "");
    return row;
}

int CComboBox::DeleteString(int index)
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo || !IsRow(combo, index))
        return CB_ERR;
    // The field keeps the deleted item's text rather than showing a
    // neighbour's.
    bool wasSelected = toolkit::SelectedItem(combo) == index;
    {
        KeptEditField kept(combo);
        toolkit::RemoveItem(combo, index);
        if (wasSelected)
            toolkit::SelectItem(combo, -1);
    }
    return toolkit::ItemCount(combo);
}

int CComboBox::GetCount() const
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    return combo ? toolkit::ItemCount(combo) : 0;
}

int CComboBox::GetCurSel() const
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    return combo ? toolkit::SelectedItem(combo) : CB_ERR;
}

int CComboBox::SetCurSel(int index)
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo)
        return CB_ERR;
    if (!IsRow(combo, index)) {
        toolkit::SelectItem(combo, -1);
        // SelectItem with -1 is paired with an explicit clearing of the field here, whereas
        // DeleteString deselects and keeps the text.
        toolkit::SetText(combo, "");
        return CB_ERR;
    }
    ShowItem(combo, index);
    return index;
}

// Tries each item once, beginning after startAfter, so the item at startAfter itself comes last.
// With three items, -1 gives the order 0, 1, 2 and 1 gives 2, 0, 1. An empty prefix matches the
// first item tried.
int CComboBox::SelectString(int startAfter, LPCSTR prefix)
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo || !prefix)
        return CB_ERR;
    std::string_view wanted(prefix);
    int count = toolkit::ItemCount(combo);
    // With no items the loop body never runs, which also keeps the remainder below from dividing
    // by zero.
    for (int step = 1; step <= count; ++step) {
        int index = (startAfter + step) % count;
        // The remainder of a negative number is zero or negative in C++. With three items and
        // startAfter -5, the first step gives -4 % 3 = -1, which becomes 2.
        if (index < 0)
            index += count;
        std::string_view item = toolkit::ItemText(combo, index);
        if (item.size() >= wanted.size() && CompareNoCase(item.substr(0, wanted.size()), wanted) == 0) {
            ShowItem(combo, index);
            return index;
        }
    }
    return CB_ERR;
}

int CComboBox::GetLBTextLen(int index) const
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo || !IsRow(combo, index))
        return CB_ERR;
    return ClampedLength(toolkit::ItemText(combo, index));
}

int CComboBox::GetLBText(int index, LPSTR buffer, int size) const
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo || !IsRow(combo, index) || !buffer || size <= 0)
        return CB_ERR;
    // The size is at least 1 by now, so the cast cannot turn a negative number into a huge buffer
    // length.
    return static_cast<int>(CopyCut(toolkit::ItemText(combo, index), buffer, static_cast<size_t>(size)));
}

void CComboBox::GetLBText(int index, CString& text) const
{
    HWND combo = Control(m_hWnd, ControlKind::ComboBox);
    if (!combo || !IsRow(combo, index)) {
        text.Empty();
        return;
    }
    text = CString(toolkit::ItemText(combo, index));
}

BOOL CEdit::GetModify() const
{
    HWND edit = Control(m_hWnd, ControlKind::Edit);
    return edit && toolkit::IsModified(edit) ? TRUE : FALSE;
}

void CEdit::SetModify(BOOL modified)
{
    // Any nonzero value sets the flag, unlike SetCheck, where only 1 counts. Without a bound edit
    // control the call does nothing.
    if (HWND edit = Control(m_hWnd, ControlKind::Edit))
        toolkit::SetModified(edit, modified != FALSE);
}

int CButton::GetCheck() const
{
    HWND box = Control(m_hWnd, ControlKind::CheckBox);
    // An object bound to another kind of control, or to none, reads as unchecked.
    return box && toolkit::IsChecked(box) ? 1 : 0;
}

void CButton::SetCheck(int check)
{
    if (HWND box = Control(m_hWnd, ControlKind::CheckBox))
        toolkit::SetChecked(box, check == 1);
}
