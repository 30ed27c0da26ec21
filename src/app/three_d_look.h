#pragma once

// The 3-D look of the program's dialogs, used only with a version of the
// 3-D controls library above 2.00.

void Enable3d();
// Safe to call when Enable3d never ran.
void Disable3d();
