/*
 * Puts up message boxes and sounds the beep, letting an installed interceptor take the place of
 * either before the toolkit is reached.
 */
#include "platform/message_box.h"
#include "platform/message_box_rules.h"

#include "platform/interceptor.h"
#include "platform/resources.h"
#include "platform/toolkit.h"

int RunMessageBox(const ShowMessageBoxThrough& show, HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    // Settled before the interceptor is asked, so that a test sees the same title the box would
    // show.
    CString title = caption ? CString(caption) : LoadString(AFX_IDS_APP_TITLE);
    if (Interceptor* interceptor = ActiveInterceptor()) {
        if (std::optional<int> answer = interceptor->AnswerMessageBox({ owner, CString(text ? text : ""), title, type }))
            return *answer;
    }
    return show(owner, text ? text : "", title.c_str(), type);
}

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    return RunMessageBox(toolkit::ShowMessageBox, owner, text, caption, type);
}

void MessageBeep(UINT type)
{
    if (Interceptor* interceptor = ActiveInterceptor(); interceptor && interceptor->HearBeep(type))
        return;
    toolkit::Beep(type);
}
