#pragma once

// What the tests written against the layer alone ask of the toolkit under
// it, so that one table of tests serves every toolkit: the loop turned, what
// a list shows, and the few things a user does to the controls. Each
// toolkit's test support defines these (support/toolkit_view_qt.cpp,
// windows/toolkit_view_win32.cpp).

#include "platform/types.h"

#include <string>
#include <vector>

// Runs what is waiting in the event loop now: posted messages and tasks,
// the views catching up with the program's changes.
void TurnTheLoop();

// What a list box shows, row by row, as UTF-8: an entry the list cannot
// show whole ends in an ellipsis.
std::vector<std::string> ShownRows(HWND list);
// The row a list box shows selected; -1 when it shows none, -2 when the
// toolkit keeps a caret apart from the selection (Qt's current row) and it
// is on another row.
int ShownSelection(HWND list);

// As the user does it: types `text` into an edit field at its caret, picks
// item `index` from a combo box's list, clicks a button or check box.
void TypeInto(HWND edit, const std::string& text);
void PickComboItem(HWND combo, int index);
void Click(HWND button);
