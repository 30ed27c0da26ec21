/*
 * Converts text between UTF-8 and UTF-16 through the system's calls. Each function calls the
 * converter twice, first without a buffer to learn the length, then to fill a string of that size.
 * Lengths are passed explicitly, so embedded zeros survive. Empty input is answered beforehand
 * because the calls fail on a length of zero, and sizes above 0x7FFFFFFF are turned away because
 * the calls take an int.
 */
#include "platform/win32/utf16.h"

#include <windows.h>

namespace win32 {

std::optional<std::wstring> Utf16Of(std::string_view utf8)
{
    if (utf8.empty())
        return std::wstring();
    if (utf8.size() > 0x7FFFFFFF)
        return std::nullopt;
    int size = static_cast<int>(utf8.size());
    // MB_ERR_INVALID_CHARS makes the call return 0 on malformed input, which ends as nullopt
    // below. Utf16ForDisplay leaves the flag out.
    int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (length <= 0)
        return std::nullopt;
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

std::wstring Utf16ForDisplay(std::string_view bytes)
{
    if (bytes.empty() || bytes.size() > 0x7FFFFFFF)
        return {};
    int size = static_cast<int>(bytes.size());
    int length = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring text(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), size, text.data(), length);
    return text;
}

std::optional<std::string> Utf8Of(std::wstring_view utf16)
{
    if (utf16.empty())
        return std::string();
    if (utf16.size() > 0x7FFFFFFF)
        return std::nullopt;
    int size = static_cast<int>(utf16.size());
    int length = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(length), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, bytes.data(), length, nullptr, nullptr) != length)
        return std::nullopt;
    return bytes;
}

}
