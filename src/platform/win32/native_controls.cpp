// The native controls' items, selection and states.

#include "platform/win32/native_controls.h"

#include "platform/win32/native_handles.h"
#include "platform/win32/native_message_loop.h"

#include <algorithm>

namespace win32 {

namespace {

// The lists that draw nothing until the loop runs again.
std::vector<HWND>& RedrawHeld()
{
    // Made on first use and shared by every list. There is no lock, so the holds and the posted
    // redraws have to run on the same thread.
    static std::vector<HWND> held;
    return held;
}

// A list box redraws itself at every insert, which makes a copy of
// thousands of lines take minutes: from the first insert on it draws
// nothing until the loop runs again, and then once.
void HoldRedrawUntilTheLoop(HWND list)
{
    std::vector<HWND>& held = RedrawHeld();
    // A list in here already has a redraw waiting: a thousand inserts in one pass of the loop turn
    // drawing off once and post one task.
    if (std::find(held.begin(), held.end(), list) != held.end())
        return;
    held.push_back(list);
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // The task takes its own entry out first, even for a window that is gone. Otherwise a later
    // insert into this list, or into a new window given the same handle value, would find itself
    // held and never be redrawn.
    auto redraw = [list] {
        std::vector<HWND>& held = RedrawHeld();
        held.erase(std::remove(held.begin(), held.end(), list), held.end());
        // The window may have been destroyed between the insert and this pass of the loop.
        if (!IsWindow(list))
            return;
        SendMessageW(list, WM_SETREDRAW, TRUE, 0);
        // Turning drawing on again does not paint what was missed, so the whole list is
        // invalidated, frame and scroll bar included.
        RedrawWindow(list, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
    };
    // When the task cannot be posted nothing would turn drawing on again, so it runs at once.
    if (!Post(redraw))
        redraw();
}

}

void ListInsert(Handle list, int index, const std::wstring& text)
{
    HoldRedrawUntilTheLoop(Hwnd(list));
    // An index of -1 puts the text at the end.
    SendMessageW(Hwnd(list), LB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void ListRebuild(Handle list, const std::vector<std::wstring>& rows)
{
    HWND hwnd = Hwnd(list);
    HoldRedrawUntilTheLoop(hwnd);
    SendMessageW(hwnd, LB_RESETCONTENT, 0, 0);
    // Each row counts its terminating zero: "ab" and "" make 3 + 1 = 4 characters, which is 8
    // bytes of two-byte wchar_t.
    size_t characters = 0;
    for (const std::wstring& row : rows)
        characters += row.size() + 1;
    // This only reserves memory, so that the list need not grow again and again; the rows
    // themselves come below.
    SendMessageW(hwnd, LB_INITSTORAGE, static_cast<WPARAM>(rows.size()), static_cast<LPARAM>(characters * sizeof(wchar_t)));
    // Each at the end: nothing moves.
    for (size_t row = 0; row < rows.size(); ++row)
        SendMessageW(hwnd, LB_INSERTSTRING, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(rows[row].c_str()));
}

int ListTop(Handle list) { return static_cast<int>(SendMessageW(Hwnd(list), LB_GETTOPINDEX, 0, 0)); }
void ListSetTop(Handle list, int index) { SendMessageW(Hwnd(list), LB_SETTOPINDEX, static_cast<WPARAM>(index), 0); }

void ListDelete(Handle list, int index) { SendMessageW(Hwnd(list), LB_DELETESTRING, static_cast<WPARAM>(index), 0); }
void ListReset(Handle list) { SendMessageW(Hwnd(list), LB_RESETCONTENT, 0, 0); }
int ListSelected(Handle list) { return static_cast<int>(SendMessageW(Hwnd(list), LB_GETCURSEL, 0, 0)); }
void ListSelect(Handle list, int index) { SendMessageW(Hwnd(list), LB_SETCURSEL, static_cast<WPARAM>(index), 0); }

void ComboInsert(Handle combo, int index, const std::wstring& text)
{
    // Held to the end of the function. SendMessageW returns only after the control has handled the
    // message, so notifications it sends meanwhile arrive under the change.
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_INSERTSTRING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboDelete(Handle combo, int index)
{
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_DELETESTRING, static_cast<WPARAM>(index), 0);
}

void ComboReset(Handle combo)
{
    ProgramChange change;
    SendMessageW(Hwnd(combo), CB_RESETCONTENT, 0, 0);
}

int ComboSelected(Handle combo) { return static_cast<int>(SendMessageW(Hwnd(combo), CB_GETCURSEL, 0, 0)); }

void ComboSelect(Handle combo, int index)
{
    ProgramChange change;
    // An index of -1 clears both the selection and the edit field.
    SendMessageW(Hwnd(combo), CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

bool EditModified(Handle edit) { return SendMessageW(Hwnd(edit), EM_GETMODIFY, 0, 0) != 0; }
void SetEditModified(Handle edit, bool modified) { SendMessageW(Hwnd(edit), EM_SETMODIFY, modified ? TRUE : FALSE, 0); }
// The third state of a three-state button, BST_INDETERMINATE, counts as not checked.
bool Checked(Handle button) { return SendMessageW(Hwnd(button), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(Handle button, bool checked)
{
    ProgramChange change;
    SendMessageW(Hwnd(button), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}
