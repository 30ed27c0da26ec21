#pragma once

// The Win32 calls of start-up, in plain C++ types. Private to the Win32
// backend.

#include <string>
#include <vector>

namespace win32 {

// How whoever started the program asked for its window to show (a
// shortcut's "Run: Minimised", say); SW_SHOWNORMAL when it did not say.
int StartupShowCommand();

// The command line as UTF-8: main's own arguments come in the ANSI code
// page, which cannot hold every name.
std::vector<std::string> Arguments();

// Tells the user who started the program `text` (UTF-8): on the standard
// stream when there is one (a console, a file, a pipe), else on the console
// of the program that started it, else in a message box captioned `caption`.
void Tell(const std::string& text, bool isError, const std::string& caption);

}
