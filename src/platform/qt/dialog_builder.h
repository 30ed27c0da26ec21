#pragma once

// Builds a dialog's window and controls from its template.

#include "platform/dialog_template.h"
#include "platform/window.h"

#include <QRect>
#include <QSize>

class QFont;

namespace qtbackend {

// Dialog base units of a font, measured the way the old window system did:
// the average width of the letters a-z and A-Z, and the font's height.
QSize DialogBaseUnits(const QFont& font);
QRect DialogUnitsToPixels(const QSize& baseUnits, int x, int y, int width, int height);

// Creates the window (hidden) with its controls and registers them; returns
// its handle, 0 on failure.
HWND BuildDialog(const DialogTemplate& dialog, CWnd* object, HWND owner);

}
