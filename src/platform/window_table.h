#pragma once

// The table behind window handles: what each handle stands for, where it
// sits among the other windows and which object gets its messages. Private
// to the platform layer; the toolkit keeps its widgets by the same handles.

#include "platform/dialog_template.h"
#include "platform/types.h"

#include <vector>

class CWnd;

namespace windowing {

// Remote: a window of the program's running copy in another process.
enum class WindowKind { TopLevel, Control, Remote };

struct WindowRecord {
    HWND handle = 0;
    WindowKind kind = WindowKind::TopLevel;
    ControlKind controlKind = ControlKind::Label; // controls only
    bool tabStop = false; // controls only: Tab stops at it
    DWORD style = 0;      // controls only: the template's style (LBS_SORT, ...)
    HWND parent = 0;      // the dialog, for controls
    HWND owner = 0;       // top-level windows only
    int id = -1;
    CWnd* object = nullptr; // receives the window's messages (top-level) or is attached to it (controls)
    bool destroying = false;
};

// Enters `record` under a new handle; 0 when every handle is taken.
HWND Register(const WindowRecord& record);
// Labels and icons never take the keyboard focus; every other control can.
bool TakesFocus(const DialogItem& item);
// Enters the template's control `item` of `dialog` under a new handle, a
// Tab stop when it takes the focus and its style says so; 0 when every
// handle is taken.
HWND RegisterControl(const DialogItem& item, HWND dialog);
void Unregister(HWND handle);
WindowRecord* Find(HWND handle);
// The record of a control of the given kind, or null.
WindowRecord* FindControl(HWND handle, ControlKind kind);
std::vector<HWND> ChildrenOf(HWND parent);
std::vector<HWND> TopLevelWindows();

// Sends a control notification to the control's dialog.
void Notify(HWND control, WORD code);

}
