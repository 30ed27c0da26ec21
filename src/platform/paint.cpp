#include "platform/paint.h"

#include "platform/interceptor.h"
#include "platform/toolkit.h"

// A device context here is simply the handle of the window it paints.
HDC BeginPaint(HWND window, PAINTSTRUCT* paint)
{
    if (paint)
        paint->hdc = window;
    return window;
}

void EndPaint(HWND, const PAINTSTRUCT*) { }

// On today's desktops a minimised window shows its icon in the task bar
// rather than drawing it; drawing the icon therefore sets it as the window's.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon)
{
    if (Interceptor* interceptor = ActiveInterceptor())
        interceptor->SeeDrawIcon(dc, x, y, icon);
    return icon && toolkit::SetWindowIcon(dc, icon) ? TRUE : FALSE;
}
