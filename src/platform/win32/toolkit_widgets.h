#pragma once

// What the Win32 backend keeps beside each native window: the program's
// bytes behind its texts and items, which the native window shows only
// decoded. Private to the Win32 backend.

#include "platform/dialog_template.h"
#include "platform/indexed_strings.h"
#include "platform/shown_text.h"
#include "platform/types.h"
#include "platform/win32/native_window.h"
#include "platform/win32/utf16.h"

#include <string>
#include <string_view>
#include <vector>

namespace win32 {

// A window's text with the bytes behind it (platform/shown_text.h).
class ByteText {
public:
    void Set(win32::Handle window, const std::string& bytes);
    std::string Get(win32::Handle window) const;
    // Notes that the window now shows `bytes` (an item the user picked).
    void Showing(const std::string& bytes);

private:
    ShownBytes<std::wstring> m_text;
};

struct Widget {
    win32::Handle window = 0;
    ByteText text;
    IndexedStrings listItems;             // list boxes
    // List boxes: a long run of inserts with no turn of the loop between (a
    // copy of thousands of lines) goes into `listItems` alone; the native
    // list is made anew from them when the loop turns, and whenever it is
    // asked for its selection or changed otherwise before then.
    int insertsSinceLoop = 0;
    bool deferred = false;
    int deferredSelection = -1;     // the selection meanwhile
    bool deferredSelected = false;  // it was set meanwhile
    int deferredTop = 0;            // the first row shown before
    std::vector<std::string> comboItems;  // combo boxes
    HWND pendingFocus = 0;                // dialogs: given when shown
    bool modalEnded = false;
    int modalResult = 0;
};

// Makes a widget for `handle` around `window` until ForgetWidget.
Widget& BindWidget(HWND handle, win32::Handle window);
void ForgetWidget(HWND handle);
// Null when `handle` has none.
Widget* WidgetOf(HWND handle);
win32::Handle NativeOf(HWND handle);

// The widget of a control of the given kind, or null.
Widget* ControlWidget(HWND handle, ControlKind kind);

// Routes the native windows' events into the window table; once.
void InstallEvents();
// A later copy's show request, as the running copy takes it.
bool AnswerShowRequest(std::string_view request);

// How a list shows an entry: decoded, and only its start when it is long,
// so a long entry costs nothing to draw.
std::wstring ShownEntry(std::string_view bytes);

}
