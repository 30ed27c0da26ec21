/*
 * Answers questions about controls from two sources: the platform's window records for ids, styles
 * and the list of windows, and the Qt backend for widgets, pictures and pixel sizes. It keeps no
 * state, so each call looks afresh.
 */
#include "support/widgets.h"

#include "platform/qt/dialog_builder.h"
#include "platform/qt/icons.h"
#include "platform/qt/registry.h"
#include "platform/qt/widgets.h"

#include <QApplication>

HWND HandleOf(const QWidget* widget) { return qtbackend::HandleOf(widget); }

int ControlIdOf(HWND handle)
{
    windowing::WindowRecord* record = windowing::Find(handle);
    return record ? record->id : 0;
}

std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> windows;
    for (HWND handle : windowing::TopLevelWindows()) {
        if (qtbackend::Widget(handle))
            windows.push_back(handle);
    }
    return windows;
}

bool KeepsItemsSorted(HWND control)
{
    // The kind is settled first, because a style bit has its meaning only within one kind of
    // control.
    if (windowing::WindowRecord* list = windowing::FindControl(control, ControlKind::ListBox))
        return (list->style & LBS_SORT) != 0;
    if (windowing::WindowRecord* combo = windowing::FindControl(control, ControlKind::ComboBox))
        return (combo->style & CBS_SORT) != 0;
    return false;
}

size_t LongestShownListEntry() { return kShownEntryBytes; }

QPixmap IconPicture(int iconId) { return qtbackend::IconPixmap(iconId); }

QRect PixelsOfDialogUnits(const QWidget* widget, int x, int y, int width, int height)
{
    // Dialog units scale with the font, so the same template rectangle can land on different
    // pixels under another one.
    DialogBaseUnits base = qtbackend::DialogBaseUnitsOf(QApplication::font(widget));
    return qtbackend::DialogUnitsToRect(base, x, y, width, height);
}
