#pragma once

// Painting a window: the device context handed out between BeginPaint and
// EndPaint, and drawing an icon into it.

#include "platform/types.h"

struct PAINTSTRUCT {
    HDC hdc = 0;
    RECT rcPaint;
};

HDC BeginPaint(HWND window, PAINTSTRUCT* paint);
void EndPaint(HWND window, const PAINTSTRUCT* paint);
BOOL DrawIcon(HDC dc, int x, int y, HICON icon);
