// Dialogs made from the program's templates on Win32: the template as the
// system's dialog manager takes it, each control entered in the window
// table with its native control behind it.

#include "platform/resources.h"
#include "platform/toolkit.h"
#include "platform/win32/toolkit_widgets.h"
#include "platform/window.h"
#include "platform/window_table.h"

using windowing::WindowKind;
using windowing::WindowRecord;

using namespace win32;

namespace {

// Push buttons and check boxes share one native class; their style bits tell them apart. Labels,
// icons and other kinds become statics.
win32::ControlClass ClassOf(ControlKind kind)
{
    switch (kind) {
    case ControlKind::PushButton:
    case ControlKind::CheckBox:
        return win32::ControlClass::Button;
    case ControlKind::Edit:
        return win32::ControlClass::Edit;
    case ControlKind::ListBox:
        return win32::ControlClass::ListBox;
    case ControlKind::ComboBox:
        return win32::ControlClass::ComboBox;
    default:
        return win32::ControlClass::Static;
    }
}

constexpr DWORD kExClientEdge = 0x00000200;
constexpr DWORD kListDisableNoScroll = 0x00001000;
// DS_SETFONT says that the template carries a font, which BuildDialog fills in with fontName and
// pointSize.
constexpr DWORD kDialogShellFont = 0x00000008 | DS_SETFONT;

win32::ControlSpec ControlSpecOf(const DialogItem& item)
{
    win32::ControlSpec control {};
    control.id = item.id;
    control.controlClass = ClassOf(item.kind);
    // An icon's text is not shown as a caption, so it is left empty; BuildDialog puts the picture
    // on the label afterwards.
    control.text = item.kind == ControlKind::Icon || !item.text ? std::wstring() : win32::Utf16ForDisplay(item.text);
    control.x = item.x;
    control.y = item.y;
    control.width = item.width;
    control.height = item.height;
    control.style = item.style | WS_CHILD;
    control.exStyle = 0;
    switch (item.kind) {
    case ControlKind::ListBox:
        // The list keeps its own order: the system's sort is not the program's.
        control.style &= ~LBS_SORT;
        // The scroll bar stays, as on the other desktops.
        control.style |= kListDisableNoScroll;
        break;
    case ControlKind::ComboBox:
        // Rows are addressed by their index on both sides, so a native sort would make index 3
        // here another row than index 3 in the program's items.
        control.style &= ~CBS_SORT;
        break;
    default:
        break;
    }
    // A plain border is drawn sunken, as the system draws its fields today.
    if ((item.kind == ControlKind::Edit || item.kind == ControlKind::ListBox) && (control.style & WS_BORDER)) {
        // The plain border is taken off as the sunken edge goes on, or the field would have both.
        control.style &= ~WS_BORDER;
        control.exStyle |= kExClientEdge;
    }
    return control;
}

// Turns the flat menu resource into a tree of one level. A popup has command 0 and is followed by
// its popupItemCount items. With 3 items after a popup at index 0, the inner loop takes 1 to 3, i
// moves to 3, and the loop's own step reaches the next popup at 4. An unknown or zero id gives an
// empty menu.
std::vector<win32::MenuEntry> MenuOf(int menuId)
{
    std::vector<win32::MenuEntry> entries;
    const MenuResource* menu = menuId ? FindMenu(menuId) : nullptr;
    if (!menu)
        return entries;
    for (int i = 0; i < menu->itemCount; ++i) {
        const MenuItem& popup = menu->items[i];
        // Top-level entries that carry a command are left out; only popups reach the menu bar.
        if (popup.commandId != 0)
            continue;
        win32::MenuEntry entry { win32::Utf16ForDisplay(popup.text ? popup.text : ""), 0, {} };
        // The second condition stops a popup count that runs past the end of the array.
        for (int j = 1; j <= popup.popupItemCount && i + j < menu->itemCount; ++j) {
            const MenuItem& item = menu->items[i + j];
            entry.items.push_back({ win32::Utf16ForDisplay(item.text ? item.text : ""), item.commandId, {} });
        }
        entries.push_back(std::move(entry));
        i += popup.popupItemCount;
    }
    return entries;
}

}

namespace toolkit {

// Registers the dialog, makes the native window with all its controls, then binds the two sides
// together control by control. The result is still hidden; 0 means that neither the record nor the
// native window was kept.
HWND BuildDialog(const DialogTemplate& dialog, CWnd* object, HWND owner)
{
    InstallEvents();
    WindowRecord record;
    record.kind = WindowKind::TopLevel;
    record.owner = owner;
    record.object = object;
    // Registration comes before the native window because the handle it returns is the tag
    // MakeDialog puts on that window.
    HWND handle = windowing::Register(record);
    if (!handle)
        return 0;

    win32::DialogSpec layout {};
    layout.caption = win32::Utf16ForDisplay(dialog.caption ? dialog.caption : "");
    layout.x = dialog.x;
    layout.y = dialog.y;
    layout.width = dialog.width;
    layout.height = dialog.height;
    // Shown when the layer says so, after WM_INITDIALOG.
    layout.style = (dialog.style & ~WS_VISIBLE) | kDialogShellFont;
    // The template's bitmap font is the system's dialog font of today.
    layout.fontName = L"MS Shell Dlg";
    // A template without a point size gets 8.
    layout.pointSize = dialog.pointSize > 0 ? dialog.pointSize : 8;
    layout.menu = MenuOf(dialog.menuId);
    for (int i = 0; i < dialog.itemCount; ++i)
        layout.controls.push_back(ControlSpecOf(dialog.items[i]));

    std::vector<win32::Handle> controls;
    win32::Handle window = win32::MakeDialog(layout, NativeOf(owner), handle, controls);
    // The controls are matched to the template by index below, so a differing count fails the
    // whole dialog rather than pairing an item with another item's window.
    if (!window || static_cast<int>(controls.size()) != dialog.itemCount) {
        if (window)
            win32::Destroy(window);
        // The record goes last, once no native window carries its handle any more.
        windowing::Unregister(handle);
        return 0;
    }
    // The widget is given the program's own bytes, while the native window got the same caption
    // decoded to UTF-16.
    BindWidget(handle, window).text.Showing(dialog.caption ? dialog.caption : "");

    for (int i = 0; i < dialog.itemCount; ++i) {
        const DialogItem& item = dialog.items[i];
        HWND controlHandle = windowing::RegisterControl(item, handle);
        // A control that gets no handle stays on the dialog without a tag, so its notifications
        // are not passed on.
        if (!controlHandle)
            continue;
        win32::Handle nativeControl = controls[static_cast<size_t>(i)];
        // Handled drops a control's notifications until this tag is set, so what it sent while
        // being created does not reach the layer.
        win32::TagControl(nativeControl, controlHandle);
        Widget& widget = BindWidget(controlHandle, nativeControl);
        // Follows the same rule as ControlSpecOf, so that the widget's text agrees with what the
        // native control was given.
        widget.text.Showing(item.kind == ControlKind::Icon || !item.text ? "" : item.text);
        if (item.kind == ControlKind::Icon)
            win32::SetProgramIconOnLabel(nativeControl);
    }
    return handle;
}

}
