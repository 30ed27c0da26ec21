#pragma once

// The measure of a dialog's font that its template's units scale with.
// toolkit::BuildDialog (platform/toolkit.h) makes dialogs from templates.
// Private to the Qt backend.

#include "platform/dialog_units.h"

#include <QRect>

class QFont;

namespace qtbackend {

// Dialog base units of a font, measured the way the old window system did:
// the average width of the letters a-z and A-Z, and the font's height.
DialogBaseUnits DialogBaseUnitsOf(const QFont& font);
QRect DialogUnitsToRect(DialogBaseUnits base, int x, int y, int width, int height);

}
