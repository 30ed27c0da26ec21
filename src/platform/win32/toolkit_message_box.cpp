// Message boxes and the beep: the system's own.

#include "platform/toolkit.h"
#include "platform/win32/native_message_box.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32;

int toolkit::ShowMessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // The layer's styles and answers are the system's.
    return win32::MessageBox(NativeOf(owner), win32::Utf16ForDisplay(text), win32::Utf16ForDisplay(caption),
        type & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK));
}

void toolkit::Beep(UINT type) { win32::Beep(type); }
