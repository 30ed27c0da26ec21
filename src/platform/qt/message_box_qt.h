#pragma once

// Message boxes over a window of the backend's own that has no handle, such
// as the file dialog. Private to the Qt backend.

#include "platform/types.h"

class QWidget;

namespace qtbackend {

// MessageBox, shown over `parent`; a test's answerer sees `owner`.
int MessageBoxOver(QWidget* parent, HWND owner, LPCSTR text, LPCSTR caption, UINT type);
// The box itself, over `parent`, captioned `caption`.
int ShowMessageBoxOver(QWidget* parent, LPCSTR text, LPCSTR caption, UINT type);

}
