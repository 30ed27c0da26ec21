#pragma once

// Everything a toolkit backend (platform/qt/ on Linux, platform/win32/ on
// Windows) owes the layer: the calls of namespace toolkit below, the calls
// of the public headers listed at the end, and the clipboard's seam
// (clipboard_backend.h). Private to the platform layer.
//
// Every window in the window table, but a running copy's, has one widget
// in the toolkit, found by the window's handle; a handle without one makes
// the calls of namespace toolkit do nothing and answer false, zero or empty.
//
// A system backend (platform/posix/, the system side of platform/win32/)
// owes the file calls of file.h and the settings store of profile_store.h.

#include "platform/dialog_template.h"
#include "platform/file_dialog_request.h"
#include "platform/types.h"

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CWinApp;
class CWnd;
class IndexedStrings;
struct ResourceScript;

namespace toolkit {

// Makes a dialog's window from its template, hidden, with its menu and
// controls, and enters them in the window table with `object` receiving the
// dialog's messages. Returns the dialog's handle, 0 on failure.
HWND BuildDialog(const DialogTemplate& dialog, CWnd* object, HWND owner);
// Runs the dialog modally until EndModal; returns EndModal's result, or -1
// when `dialog` has no widget.
int RunModal(HWND dialog);
void EndModal(HWND dialog, int result);
// Forgets the window's widget and deletes it once the current event is done.
void DiscardWidget(HWND handle);

bool IsVisible(HWND handle);
bool IsMinimised(HWND handle);
bool IsEnabled(HWND handle);
// A top-level window's caption or a control's text, as bytes.
std::string Text(HWND handle);
void SetText(HWND handle, const std::string& bytes);
// In screen coordinates, a top-level window's frame included. False, with
// `rect` untouched, when there is no widget.
bool GetWindowRect(HWND handle, RECT& rect);
bool GetClientRect(HWND handle, RECT& rect);
void Move(HWND handle, int x, int y);

// Shows, hides, minimises or restores the window as `showCommand` says; a
// focus asked for while it was hidden is given once it shows. Returns TRUE
// when it was visible before.
BOOL Show(HWND handle, int showCommand);
void Hide(HWND handle);
// A top-level window comes to the front. A control takes the keyboard
// focus: at once when its dialog is on screen (which then becomes the active
// window), else once the dialog is shown.
void Focus(HWND handle);
// The icon a window shows in its title and task bars; false when the
// window has no widget.
bool SetWindowIcon(HWND handle, HICON icon);
// The top-level window of this process whose caption is `caption`, or 0.
HWND TopLevelCaptioned(LPCSTR caption);

// Windows of the program's running copy in another process (see
// platform/instance.h), as handles in this one: the one whose caption is
// exactly `caption` when this process failed to claim the lock from that
// copy, 0 when there is none or it cannot be reached. These four are the
// layer's own (platform/running_copy.h), over the backend's way of
// reaching that copy.
HWND FindRunningCopyWindow(LPCSTR caption);
bool IsRunningCopyWindow(HWND handle);
// Asks the running copy to show its window with `showCommand`; the focus
// that SetFocus asked for goes with it. TRUE when the copy did so.
BOOL ShowRunningCopyWindow(HWND handle, int showCommand);
// Noted, and sent along with the next ShowWindow of that window: one request
// brings a window forward.
void FocusRunningCopyWindow(HWND handle);

// The items of a list box, or of the list below a combo box, by row. The
// rules of the controls (sorting, capacity, error results, what selects what)
// are the platform's (platform/controls.cpp), which calls these only for a
// handle of either kind and with a row it has checked: 0 <= row < count, or
// row <= count for an insert. None of them raises a notification. A combo
// box's edit field may move with them as the toolkit's own box moves it;
// the platform puts it back (Text and SetText reach the field).
int ItemCount(HWND list);
// The row's bytes as they were given, valid until the list next changes.
std::string_view ItemText(HWND list, int row);
// A list box's items as the backend keeps them, for the platform to search
// (a sorted add) and read whole without a lookup per row; null for any
// other handle. Valid until the list next changes.
const IndexedStrings* ListItems(HWND list);
// The rows from `row` on move down one; the selected item stays selected.
void InsertItem(HWND list, int row, std::string_view bytes);
// One item of a run of inserts into a list box.
struct ItemInsert {
    int row;
    std::string_view bytes;
};
// InsertItem for each in turn, each row as the list stands when that item
// goes in, the list looked up once for all.
void InsertItems(HWND list, std::span<const ItemInsert> items);
// How many items ahead InsertItems asks for the bytes it reads next.
constexpr size_t kReadAhead = 8;
// The selected item, if another, stays selected; removing the selected one
// leaves the selection to SelectItem.
void RemoveItem(HWND list, int row);
void RemoveAllItems(HWND list);
// The selected row, or -1.
int SelectedItem(HWND list);
// Selects `row` alone, a list box scrolling it into view; -1 selects none.
void SelectItem(HWND list, int row);

// An edit field's modified flag: the user's changes set it, SetText clears
// it.
bool IsModified(HWND edit);
void SetModified(HWND edit, bool modified);
// A check box's state.
bool IsChecked(HWND box);
void SetChecked(HWND box, bool checked);

// The 3-D look for every dialog and message box: false when there are no
// widgets to give it to. Taking it off brings back the look there was.
bool Put3dLookOn();
void Take3dLookOff();

// A modal message box (message_box.h's styles and answers) over `owner`'s
// top-level window, captioned `caption`; the layer gives the caption and has
// asked a test's stand-in first (message_box_rules.h).
int ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The system's sound for message boxes of `type`.
void Beep(UINT type);

// Shows the open-file dialog that `request` describes, titled `title` (null:
// the dialog's own title), modal to its owner. The user's choice as a full
// path, or none for Cancel; `filterIndex` becomes the 1-based filter in use.
std::optional<std::string> RunFileDialog(const FileDialogRequest& request, LPCSTR title, int& filterIndex);

// Runs the event loop until EndMessageLoop; returns its exit code.
int RunMessageLoop();
// Ends a running RunMessageLoop with `exitCode`, once the current event is
// done; nothing when none runs.
void EndMessageLoop(int exitCode);
// Runs `task` from the event loop, after what is already waiting there, or
// once `delay` has passed; false when there is no event loop. The one way
// the layer has anything run from the loop: its own tasks and the
// clipboard's (the layer's clipboard::EventLoop is made of this call and
// the two below).
bool Post(std::function<void()> task, std::chrono::milliseconds delay = {});
// Calls `readable` from the event loop each time `fd` has data to read,
// until Unwatch(fd), which may come from inside `readable`. A system that
// tells of what a backend waits for otherwise (Windows, by window messages)
// is never given a descriptor.
void Watch(int fd, std::function<void()> readable);
void Unwatch(int fd);

}

// Declared for the program in the public headers named, and defined by the
// toolkit backend. There the program learns what it may rely on; here the
// backend, what it must do.

// app.h. Says the layer's command-line answer (start_up.h's BeginStartUp)
// the system's way, or brings the toolkit up and hands the rest to
// RunApplicationObject with the show command the program was started with;
// the toolkit stays up until that returns.
int RunApplication(CWinApp& app, const ResourceScript& resources, int argc, char** argv);

// window.h. The window of the window table that has the keyboard focus (a
// control, or the top-level window itself), and the active top-level
// window; 0 when the toolkit's focus is elsewhere.
HWND GetFocus();
HWND GetActiveWindow();
// The SM_ indices of types.h, from the toolkit's primary screen.
int GetSystemMetrics(int index);

// instance.h: RunningCopy's constructor and destructor, with the lock and
// the channel behind them; and, asked of it by the layer's own bookkeeping
// of the running copy (running_copy.h, where Claim is),
// runningcopy::ClaimLock, runningcopy::PeerHasWindow and
// runningcopy::SendShowRequest.

// clipboard_backend.h: clipboard::MakeBackend.
