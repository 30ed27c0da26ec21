#pragma once

// Text at the Win32 boundary: the layer's text is UTF-8 bytes, the W calls
// take UTF-16. Needs neither <windows.h> nor the layer's own types, so both
// sides of the backend may include it.

#include <optional>
#include <string>
#include <string_view>

namespace win32 {

// `utf8` as UTF-16; none when it is not valid UTF-8 (a name the system
// could not be given as it stands).
std::optional<std::wstring> Utf16Of(std::string_view utf8);
// `utf16` as UTF-8, a lone surrogate as U+FFFD; none when the system
// cannot turn it (too long for its calls, say).
std::optional<std::string> Utf8Of(std::wstring_view utf16);

}
