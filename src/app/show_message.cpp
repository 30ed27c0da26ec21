/*
 * Builds a printf-style text on the stack and shows it in a box.
 */
#include "app/show_message.h"

#include "platform/message_box.h"
#include "platform/window.h"

#include <cstdarg>
#include <cstdio>

int ShowMessage(LPCSTR caption, LPCSTR format, ...)
{
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    // At most 255 characters fit, as vsnprintf keeps one byte for the null.
    std::vsnprintf(text, sizeof text, format, arguments);
    va_end(arguments);

    HWND focus = GetFocus();
    int result = MessageBox(GetActiveWindow(), text, caption, MB_OK);
    SetFocus(focus);
    return result;
}
