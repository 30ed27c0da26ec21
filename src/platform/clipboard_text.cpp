/*
 * Sorts the format names an owner offers and turns its bytes into text, with one constant table as
 * the only shared data. BestTextName picks a name, FindTextFormat maps a name to its entry, and
 * DecodeText converts by that entry's decoding.
 */
#include "platform/clipboard_text.h"

#include <algorithm>
#include <cctype>

namespace clipboard {

namespace {

constexpr TextFormat kTextFormats[] = {
    { "UTF8_STRING", TextDecoding::Bytes },
    { "text/plain;charset=utf-8", TextDecoding::Bytes },
    { "STRING", TextDecoding::Latin1 },
    { "TEXT", TextDecoding::Bytes },
    { "text/plain", TextDecoding::Bytes },
};

bool SameName(std::string_view a, std::string_view b)
{
    // The size check comes first because std::equal reads as many characters from `b` as `a` has;
    // unsigned char keeps tolower's argument in range.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
        return std::tolower(x) == std::tolower(y);
    });
}

}

std::span<const TextFormat> TextFormats() { return kTextFormats; }

const TextFormat* FindTextFormat(std::string_view name)
{
    for (const TextFormat& format : kTextFormats) {
        if (SameName(format.name, name))
            return &format;
    }
    return nullptr;
}

const std::string* BestTextName(const std::vector<std::string>& offered)
{
    // Table order outranks the owner's: "text/plain" offered before "UTF8_STRING" still yields the
    // latter. The result points into `offered`.
    for (const TextFormat& format : kTextFormats) {
        for (const std::string& name : offered) {
            if (SameName(format.name, name))
                return &name;
        }
    }
    return nullptr;
}

std::string DecodeText(const TextFormat& format, std::string bytes)
{
    // ASCII is the same in Latin-1 and UTF-8.
    if (format.decoding == TextDecoding::Bytes || std::none_of(bytes.begin(), bytes.end(), [](char c) { return c & 0x80; }))
        return bytes;
    std::string utf8;
    utf8.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        if (c < 0x80) {
            utf8 += static_cast<char>(c);
        } else {
            // 0xE9 becomes 0xC3 0xA9.
            utf8 += static_cast<char>(0xC0 | (c >> 6));
            utf8 += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return utf8;
}

bool IsImageFormat(std::string_view name)
{
    return name.starts_with("image/") || name == "PIXMAP" || name == "BITMAP";
}

bool HintMeansSecret(std::string_view hint)
{
    // Some owners end the value with a NUL or a newline.
    while (!hint.empty() && (hint.back() == '\0' || hint.back() == '\n'))
        hint.remove_suffix(1);
    // Case counts here; an empty hint is not secret.
    return hint == "secret";
}

}
