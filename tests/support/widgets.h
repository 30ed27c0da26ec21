#pragma once

// What tests learn of the toolkit behind the platform's windows, besides
// the widgets themselves (WidgetOf in support/fixtures.h). Tests reach the
// backend only through here.

#include "platform/types.h"

#include <QPixmap>
#include <QRect>

#include <cstddef>
#include <vector>

class QWidget;

HWND HandleOf(const QWidget* widget);
// The control's id in its dialog; 0 when `handle` is no window.
int ControlIdOf(HWND handle);
// The program's top-level windows that have a widget.
std::vector<HWND> TopLevelWindows();
// Whether a list or combo box keeps its items sorted.
bool KeepsItemsSorted(HWND control);
// How many bytes of a list entry the list shows; a longer one shows that
// much and an ellipsis.
size_t LongestShownListEntry();
// The icon resource's own picture, as the backend draws it.
QPixmap IconPicture(int iconId);
// Where a template's rectangle in dialog units lands, in pixels, for the
// dialog font that `widget` shows.
QRect PixelsOfDialogUnits(const QWidget* widget, int x, int y, int width, int height);
