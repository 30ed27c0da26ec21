#pragma once

// The dialog controls the program uses, with exactly the operations it needs.
// None of them reports the program's own changes to the parent: only what
// the user does raises a notification. On an object bound to no control of
// its kind every operation does nothing and answers 0, FALSE, an empty text,
// or LB_ERR or CB_ERR where it would answer an index.

#include "platform/window.h"

#include <functional>
#include <span>
#include <string_view>
#include <vector>

// A single-selection list of byte strings, optionally sorted.
class CListBox : public CWnd {
public:
    // The most entries a list holds: indices are 16-bit signed values.
    static constexpr int kCapacity = 32767;

    // Sorted lists insert at the entry's place in case-blind order (after
    // entries that compare equal); unsorted ones append. Returns the index,
    // or LB_ERR when the list is full.
    int AddString(LPCSTR text);
    // The same for a piece of a longer text, which need not end in a NUL.
    int AddString(std::string_view text);
    // A text of AddStrings and its index as it goes in.
    struct Added {
        int index;
        std::string_view text;
    };
    // Adds `texts` as AddString would add them one after another, as many
    // of them as the list has room for, from the first on: the list ends as
    // it would then. Calls `added`, just before they go in, with each run
    // of texts that go in together and their indices as they go in, in the
    // order they go in (a sorted list's own order; replayed, they make the
    // same list). Returns how many went in.
    int AddStrings(std::span<const std::string_view> texts, const std::function<void(std::span<const Added> run)>& added);
    // Inserts at exactly `index` (-1 appends), never sorting. Returns the
    // index used; LB_ERR for a bad index, LB_ERRSPACE when the list is full.
    int InsertString(int index, LPCSTR text);
    // Returns the number of entries left, or LB_ERR for a bad index.
    int DeleteString(int index);
    int GetCount() const;
    // LB_ERR when nothing is selected.
    int GetCurSel() const;
    // Selects only the entry at `index` and scrolls it into view; an index
    // outside the list selects nothing and returns LB_ERR.
    int SetCurSel(int index);
    // LB_ERR for a bad index.
    int GetTextLen(int index) const;
    // Empties `text` for a bad index.
    void GetText(int index, CString& text) const;
    // The entry's bytes in place, without a copy: valid until the list next
    // changes. Empty for a bad index.
    std::string_view GetTextView(int index) const;
    // Every entry's bytes in place, in order, as GetTextView gives them.
    std::vector<std::string_view> GetTextViews() const;
    void ResetContent();
};

// An edit field with a list of names below it, optionally sorted. While no
// item is selected, adding, inserting or deleting items leaves the edit
// field's text as it was; so does deleting the selected item.
class CComboBox : public CWnd {
public:
    void ResetContent();
    // Sorted boxes insert at the item's place in case-blind order (after
    // items that compare equal); unsorted ones append. Returns the index.
    int AddString(LPCSTR text);
    // Inserts at exactly `index` (-1 appends), never sorting. Returns the
    // index used, or CB_ERR for a bad index.
    int InsertString(int index, LPCSTR text);
    // Returns the number of items left, or CB_ERR for a bad index.
    int DeleteString(int index);
    int GetCount() const;
    // CB_ERR when nothing is selected.
    int GetCurSel() const;
    // An index outside the list (-1, say) selects nothing, empties the edit
    // field and returns CB_ERR.
    int SetCurSel(int index);
    // Selects the first item after `startAfter` (-1: the whole list) that
    // begins with `prefix`, ignoring case, and shows it in the edit field;
    // the search wraps round from the last item to the first. Returns its
    // index, or CB_ERR when no item begins so, the selection and field then
    // left as they were.
    int SelectString(int startAfter, LPCSTR prefix);
    // CB_ERR for a bad index.
    int GetLBTextLen(int index) const;
    // Copies the item into a buffer of `size` bytes, cutting it to fit;
    // returns the bytes copied, or CB_ERR for a bad index, a null buffer or
    // a size below 1.
    int GetLBText(int index, LPSTR buffer, int size) const;
    // Empties `text` for a bad index.
    void GetLBText(int index, CString& text) const;
};

// A single-line edit field with a modified flag: set by the user's changes,
// cleared whenever the program replaces the text.
class CEdit : public CWnd {
public:
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
};

// A check box.
class CButton : public CWnd {
public:
    // 1 when checked, else 0.
    int GetCheck() const;
    // 1 checks the box; any other value clears it.
    void SetCheck(int check);
};
