#pragma once

// Text at the Win32 boundary, the backend's one converter: the layer's text
// is UTF-8 bytes, the W calls take UTF-16. Needs neither <windows.h> nor the
// layer's own types, so both sides of the backend may include it.
//
// Where the system must be given a text exactly as it stands (a file's
// name), a text that is not UTF-8 is refused and the caller says so. Where
// the text is only shown (a control's text, a caption, a message box, the
// console), and where the system only compares it with others decoded the
// same way (a window found by its caption, a filter's pattern), any bytes
// are decoded, what is not UTF-8 as U+FFFD, since the program's own bytes
// stay behind what is shown.

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// `utf8` as UTF-16; none when it is not valid UTF-8.
std::optional<std::wstring> Utf16Of(std::string_view utf8);
// `bytes` as UTF-16 for display, whatever they hold.
std::wstring Utf16ForDisplay(std::string_view bytes);
// `utf16` as UTF-8, a lone surrogate as U+FFFD; none when the system
// cannot turn it (too long for its calls, say).
std::optional<std::string> Utf8Of(std::wstring_view utf16);

}
