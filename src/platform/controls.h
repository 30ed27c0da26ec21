#pragma once

// The dialog controls the program uses, with exactly the operations it needs.
// None of them reports the program's own changes to the parent: only what
// the user does raises a notification.

#include "platform/window.h"

#include <string_view>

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
    // Inserts at exactly `index` (-1 appends), never sorting. Returns the
    // index used, or a negative value on failure.
    int InsertString(int index, LPCSTR text);
    // Returns the number of entries left, or LB_ERR for a bad index.
    int DeleteString(int index);
    int GetCount() const;
    int GetCurSel() const;
    // Selects only the entry at `index` and scrolls it into view; an index
    // outside the list selects nothing and returns LB_ERR.
    int SetCurSel(int index);
    int GetTextLen(int index) const;
    void GetText(int index, CString& text) const;
    // The entry's bytes in place, without a copy: valid until the list next
    // changes. Empty for a bad index.
    std::string_view GetTextView(int index) const;
    void ResetContent();
};

// An edit field with a list of names below it, optionally sorted.
class CComboBox : public CWnd {
public:
    void ResetContent();
    int AddString(LPCSTR text);
    int InsertString(int index, LPCSTR text);
    int DeleteString(int index);
    int GetCount() const;
    int GetCurSel() const;
    // -1 selects nothing and empties the edit field.
    int SetCurSel(int index);
    // Selects the first item after `startAfter` (-1: the whole list) that
    // begins with `prefix`, ignoring case, and shows it in the edit field.
    // Returns its index, or CB_ERR.
    int SelectString(int startAfter, LPCSTR prefix);
    int GetLBTextLen(int index) const;
    // Copies the item into a buffer of `size` bytes, cutting it to fit;
    // returns the bytes copied, or CB_ERR for a bad index.
    int GetLBText(int index, LPSTR buffer, int size) const;
    void GetLBText(int index, CString& text) const;
};

// A single-line edit field with a modified flag: set by the user's changes,
// cleared whenever the program replaces the text.
class CEdit : public CWnd {
public:
    BOOL GetModify() const;
    void SetModify(BOOL modified = TRUE);
};

class CButton : public CWnd {
public:
    int GetCheck() const;
    void SetCheck(int check);
};
