// Message boxes and the beep: the system's own.

#include "platform/message_box.h"
#include "platform/resources.h"
#include "platform/test_hooks.h"
#include "platform/win32/toolkit_widgets.h"

using namespace win32backend;

static MessageBoxAnswerer& Answerer()
{
    static MessageBoxAnswerer answerer;
    return answerer;
}

static BeepListener& Listener()
{
    static BeepListener listener;
    return listener;
}

void SetMessageBoxAnswerer(MessageBoxAnswerer answerer) { Answerer() = std::move(answerer); }
void SetBeepListener(BeepListener listener) { Listener() = std::move(listener); }

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    CString title = caption ? CString(caption) : LoadString(AFX_IDS_APP_TITLE);
    if (Answerer())
        return Answerer()({ owner, CString(text ? text : ""), title, type });
    // The layer's styles and answers are the system's.
    return native::MessageBox(NativeOf(owner), native::Widen(text ? text : ""), native::Widen(title.view()),
        type & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK));
}

void MessageBeep(UINT type)
{
    if (Listener()) {
        Listener()(type);
        return;
    }
    native::Beep(type);
}
