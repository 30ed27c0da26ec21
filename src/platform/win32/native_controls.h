#pragma once

// The native controls' items, selection and states, in plain C++ types.
// Private to the Win32 backend.

#include "platform/win32/native_window.h"

#include <string>
#include <vector>

namespace win32 {

// List boxes: inserts at `index`, never sorting.
void ListInsert(Handle list, int index, const std::wstring& text);
// Makes the list anew with `rows`, in one go, leaving nothing selected.
void ListRebuild(Handle list, const std::vector<std::wstring>& rows);
int ListTop(Handle list);
void ListSetTop(Handle list, int index);
void ListDelete(Handle list, int index);
void ListReset(Handle list);
int ListSelected(Handle list); // -1 for none
void ListSelect(Handle list, int index); // -1 clears
// Combo boxes: the same for their lists. Selecting shows the item in the
// edit field.
void ComboInsert(Handle combo, int index, const std::wstring& text);
void ComboDelete(Handle combo, int index);
void ComboReset(Handle combo);
int ComboSelected(Handle combo);
void ComboSelect(Handle combo, int index);
bool EditModified(Handle edit);
void SetEditModified(Handle edit, bool modified);
bool Checked(Handle button);
void SetChecked(Handle button, bool checked);

}
