// Message boxes and the beep: the system's own.

#include "platform/interceptor.h"
#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/win32/native_message_box.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32;

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    CString title = caption ? CString(caption) : LoadString(AFX_IDS_APP_TITLE);
    if (Interceptor* interceptor = ActiveInterceptor()) {
        if (std::optional<int> answer = interceptor->AnswerMessageBox({ owner, CString(text ? text : ""), title, type }))
            return *answer;
    }
    // The layer's styles and answers are the system's.
    return win32::MessageBox(NativeOf(owner), win32::Utf16ForDisplay(text ? text : ""), win32::Utf16ForDisplay(title.view()),
        type & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK));
}

void MessageBeep(UINT type)
{
    if (Interceptor* interceptor = ActiveInterceptor(); interceptor && interceptor->HearBeep(type))
        return;
    win32::Beep(type);
}
